#include "search/search_field.h"

#include <QKeyEvent>

#include "lang/language_table.h"

namespace wexo {

CSearchField::CSearchField(QWidget* parent) : CWxEdit(parent) {
    setObjectName(QStringLiteral("SearchField"));
    SetBorder(Border::Frame);
    // What is typed reads as dark as a task's title, apart from the grey
    // placeholder.
    SetTextColor(QColor(17, 17, 17));
    SetEnterMode(EnterMode::Forward);
    setFocusPolicy(Qt::StrongFocus);
    Retranslate();
    // Any change of the text but the placeholder's coming and going: typed,
    // pasted, or set through the accessibility interface.
    connect(this, &QLineEdit::textChanged, this, [this] {
        const QString text = SearchText();
        if (text == m_sReported) return;
        m_sReported = text;
        emit searchEdited(text);
    });
    connect(this, &CWxEdit::enterPressed, this, &CSearchField::resultsRequested);
}

QString CSearchField::SearchText() const {
    return IsShowingPlaceholder() ? QString() : text();
}

void CSearchField::Retranslate() {
    SetPlaceholder(QString::fromUtf8(lpWxSearchPlaceholder));
    setAccessibleName(QString::fromUtf8(lpWxSearch));
    setAccessibleDescription(QString::fromUtf8(lpWxSearchPlaceholder));
}

void CSearchField::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
            case Qt::Key_Down:
                emit resultsRequested();
                return;
            case Qt::Key_Escape:
                emit closeRequested();
                return;
            default:
                break;
        }
    }
    CWxEdit::keyPressEvent(event);
}

}  // namespace wexo
