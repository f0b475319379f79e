#include "search/search_field.h"

#include <QKeyEvent>

#include "lang/language_table.h"

namespace wexo {

CSearchField::CSearchField(QWidget* parent) : CWxEdit(parent) {
    setObjectName(QStringLiteral("SearchField"));
    SetBorder(Border::Frame);
    SetEnterMode(EnterMode::Forward);
    setFocusPolicy(Qt::StrongFocus);
    Retranslate();
    connect(this, &QLineEdit::textEdited, this, [this] { emit searchEdited(SearchText()); });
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
