/*
 * A plain-text QTextEdit for forms. It shows a placeholder as real document text in its own
 * colour, can cut input to a maximum length, and reports the height its content needs through
 * resizeRequested. It can also vertically centre a single line and drop Enter keys. Colour setters
 * and content changes all go through UpdateColors, which picks the text or placeholder colour
 * depending on whether the document currently equals the placeholder. Focus events swap the
 * placeholder out and back in.
 */
#include "uikit/wx_rich_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QTextCursor>

#include "uikit/wx_colors.h"

CWxRichEdit::CWxRichEdit(QWidget* parent)
    : QTextEdit(parent),
      m_crText(WxColor::EditText()),
      m_crPlaceholder(WxColor::Placeholder()),
      m_crBackground(WxColor::EditBackground()) {
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(2);
    // Every document change, including setPlainText calls made by this class, runs
    // OnContentsChanged. That is how colour, length and height stay in step with the text.
    connect(document(), &QTextDocument::contentsChanged, this, &CWxRichEdit::OnContentsChanged);
    UpdateColors();
}

void CWxRichEdit::SetText(const QString& text) {
    setPlainText(text);
    UpdateColors();
}

void CWxRichEdit::SetPlaceholder(const QString& placeholder) {
    const bool bShowing = IsShowingPlaceholder();
    m_sPlaceholder = placeholder;
    // The old showing state is captured before m_sPlaceholder changes. Otherwise the comparison
    // would test the new string, and an old placeholder already on screen would not be replaced.
    if (!hasFocus() && (toPlainText().isEmpty() || bShowing)) setPlainText(placeholder);
    UpdateColors();
}

bool CWxRichEdit::IsShowingPlaceholder() const {
    // Placeholder detection is by text equality. So if the user types exactly the placeholder
    // text, it is treated as the placeholder and coloured as such.
    return !m_sPlaceholder.isEmpty() && toPlainText() == m_sPlaceholder;
}

void CWxRichEdit::SetTextColor(const QColor& color) {
    m_crText = color;
    UpdateColors();
}

void CWxRichEdit::SetPlaceholderColor(const QColor& color) {
    m_crPlaceholder = color;
    UpdateColors();
}

void CWxRichEdit::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    UpdateColors();
}

QColor CWxRichEdit::DisplayedTextColor() const {
    return IsShowingPlaceholder() ? m_crPlaceholder : m_crText;
}

void CWxRichEdit::UpdateColors() {
    QPalette pal = palette();
    const QColor text = DisplayedTextColor();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Base, m_crBackground);
    }
    // The palette is set only when it actually differs, which avoids a style update on every
    // keystroke.
    if (pal != palette()) setPalette(pal);
}

void CWxRichEdit::SetReadOnlyText(bool readOnly) {
    m_bReadOnly = readOnly;
    setReadOnly(readOnly);
    // Read-only text can still be selected with the mouse. keyPressEvent only lets Copy through in
    // this mode.
    setTextInteractionFlags(readOnly ? Qt::TextSelectableByMouse : Qt::TextEditorInteraction);
}

void CWxRichEdit::SetMaxLength(int length) {
    m_nMaxLength = length;
    OnContentsChanged();
}

void CWxRichEdit::SetCenterSingleLine(bool center) {
    m_bCenter = center;
    UpdateMargins();
}

void CWxRichEdit::UpdateMargins() {
    int margin = 0;
    if (m_bCenter) {
        const int line = QFontMetrics(font()).lineSpacing();
        // As an example, a 24-pixel centre height with 16-pixel line spacing gives (24 - 16) / 2 -
        // 2 = 2 pixels above and below. The subtracted document margin is already part of the
        // layout.
        margin = std::max(0, (kCenterHeight - line) / 2 - int(document()->documentMargin()));
    }
    setViewportMargins(0, margin, 0, margin);
}

int CWxRichEdit::RequiredHeight() const {
    const QMargins margins = viewportMargins();
    return int(document()->documentLayout()->documentSize().height()) + margins.top() +
           margins.bottom() + 2 * frameWidth();
}

void CWxRichEdit::OnContentsChanged() {
    // The guard stops re-entry: removeSelectedText below fires contentsChanged again while this
    // call is still running.
    if (m_bInChange) return;
    m_bInChange = true;
    // characterCount includes the final paragraph separator, hence the -1. With a limit of 5,
    // "abcdefg" has a count of 8, so 7 > 5 and everything from position 5 is removed, leaving
    // "abcde".
    if (m_nMaxLength > 0 && document()->characterCount() - 1 > m_nMaxLength) {
        QTextCursor cursor(document());
        cursor.setPosition(m_nMaxLength);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    UpdateColors();
    m_bInChange = false;
    const int required = RequiredHeight();
    // The signal is emitted only when the required height changes, so resize handlers are not
    // re-run on every keystroke.
    if (required != m_nLastRequired) {
        m_nLastRequired = required;
        emit resizeRequested(required);
    }
}

void CWxRichEdit::focusInEvent(QFocusEvent* event) {
    // On focus the placeholder is cleared so the user starts with an empty field. A read-only edit
    // keeps it.
    if (IsShowingPlaceholder() && !m_bReadOnly) clear();
    QTextEdit::focusInEvent(event);
}

void CWxRichEdit::focusOutEvent(QFocusEvent* event) {
    QTextEdit::focusOutEvent(event);
    // The base handler runs first. Then an emptied field gets its placeholder back, and the
    // contentsChanged path recolours it.
    if (toPlainText().isEmpty() && !m_sPlaceholder.isEmpty()) setPlainText(m_sPlaceholder);
}

void CWxRichEdit::keyPressEvent(QKeyEvent* event) {
    if (m_bReadOnly) {
        if (event->matches(QKeySequence::Copy)) QTextEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    const bool bEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+J is handled like Enter, since it also inserts a line break in a QTextEdit.
    const bool bLineFeed = event->key() == Qt::Key_J && (event->modifiers() & Qt::ControlModifier);
    if (m_enterMode == WxEnterMode::Swallow && (bEnter || bLineFeed)) {
        event->accept();
        return;
    }
    // Forward consumes only Return and Enter. Ctrl+J still reaches the base editor in this mode.
    if (m_enterMode == WxEnterMode::Forward && bEnter) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CWxRichEdit::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    // A width change re-wraps the text, so the required height is worked out again.
    OnContentsChanged();
}

void CWxRichEdit::RegisterDropTarget() {
    if (!m_pDropTarget) m_pDropTarget = new CWxDropTarget(viewport(), this);
}

Qt::DropAction CWxRichEdit::OnWxDragOver(const CWxDropInfo&) {
    return Qt::CopyAction;
}

bool CWxRichEdit::OnWxDrop(const CWxDropInfo& info) {
    CWxDropHandler* handler = WxFindDropHandler(this);
    // Drops are passed to the nearest drop handler along with this control's id. With no handler,
    // the drop is refused.
    return handler && handler->OnWxDropForwarded(info, m_nControlId);
}

void CWxRichEdit::OnWxDragLeave() {}
