/*
 * Single-line edit that shows its placeholder as real text in its own colour, paints its own
 * background with an optional bottom line or frame, and can swallow or forward Enter. The
 * placeholder is put in as the text while unfocused and empty, and cleared on focus or on the
 * first editing key; UpdateColors runs on each text change so the colour follows whether the
 * placeholder is shown. It can own a drop-down list box, which it tells about left clicks.
 */
#include "uikit/wx_edit.h"

#include <QKeyEvent>
#include <QPainter>

#include "uikit/wx_colors.h"
#include "uikit/wx_list_box.h"

CWxEdit::CWxEdit(QWidget* parent)
    : QLineEdit(parent),
      m_crText(WxColor::EditText()),
      m_crPlaceholder(WxColor::Placeholder()),
      m_crBackground(WxColor::EditBackground()),
      m_crBottomLine(WxColor::EditBottomLine()),
      m_crFrameFocused(QColor(110, 160, 210)),
      m_crFrameUnfocused(WxColor::EditBottomLine()) {
    setFrame(false);
    setTextMargins(4, 0, 4, 0);
    connect(this, &QLineEdit::textChanged, this, &CWxEdit::UpdateColors);
    UpdateColors();
}

CWxEdit::~CWxEdit() {
    // Clears the list's owner so the list no longer points at this edit once it is destroyed.
    if (CWxListBox* list = m_pDropDown.data()) list->SetOwner(nullptr);
}

void CWxEdit::SetPlaceholder(const QString& placeholder) {
    const bool bShowing = IsShowingPlaceholder();
    m_sPlaceholder = placeholder;
    // Also replaces an old placeholder that was on show: shown text "Search" with a new
    // placeholder "Find" becomes "Find".
    if (!hasFocus() && (text().isEmpty() || bShowing)) setText(placeholder);
    UpdateColors();
}

bool CWxEdit::IsShowingPlaceholder() const {
    // Typed text equal to the placeholder counts as the placeholder too.
    return !m_sPlaceholder.isEmpty() && text() == m_sPlaceholder;
}

void CWxEdit::SetTextColor(const QColor& color) {
    m_crText = color;
    UpdateColors();
}

void CWxEdit::SetPlaceholderColor(const QColor& color) {
    m_crPlaceholder = color;
    UpdateColors();
}

void CWxEdit::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    UpdateColors();
}

QColor CWxEdit::DisplayedTextColor() const {
    return IsShowingPlaceholder() ? m_crPlaceholder : m_crText;
}

void CWxEdit::UpdateColors() {
    QPalette pal = palette();
    const QColor text = DisplayedTextColor();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Base, m_crBackground);
        pal.setColor(group, QPalette::Window, m_crBackground);
    }
    // Disabled text uses the kit placeholder colour, not m_crText.
    pal.setColor(QPalette::Disabled, QPalette::Text, WxColor::Placeholder());
    pal.setColor(QPalette::Disabled, QPalette::Base, m_crBackground);
    pal.setColor(QPalette::Disabled, QPalette::Window, m_crBackground);
    setPalette(pal);
}

void CWxEdit::SetBorder(Border border) {
    m_border = border;
    // A frame gets one pixel of margin top and bottom, a bottom line only at the bottom, so the
    // drawn lines stay clear of the text.
    setTextMargins(4, border == Border::Frame ? 1 : 0, 4, border == Border::None ? 0 : 1);
    update();
}

void CWxEdit::SetBottomLineColor(const QColor& color) {
    m_crBottomLine = color;
    update();
}

void CWxEdit::SetFrameColors(const QColor& focused, const QColor& unfocused) {
    m_crFrameFocused = focused;
    m_crFrameUnfocused = unfocused;
    update();
}

void CWxEdit::AttachDropDown(CWxListBox* list) {
    m_pDropDown = list;
    if (list) list->SetOwner(this);
}

void CWxEdit::focusInEvent(QFocusEvent* event) {
    // Coming back from a drop-down, a placeholder just chosen stays in
    // view; the first key typed replaces it.
    if (IsShowingPlaceholder() && event->reason() != Qt::PopupFocusReason) clear();
    QLineEdit::focusInEvent(event);
}

void CWxEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (text().isEmpty() && !m_sPlaceholder.isEmpty()) setText(m_sPlaceholder);
}

void CWxEdit::keyPressEvent(QKeyEvent* event) {
    // Printable characters, Backspace and Delete edit the text, so they first clear a shown
    // placeholder.
    const bool bEdits = (!event->text().isEmpty() && event->text().at(0).isPrint()) ||
                        event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (bEdits && IsShowingPlaceholder() && !isReadOnly()) clear();
    const bool bEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+J counts as a line feed and is swallowed along with Enter in Swallow mode; Forward mode
    // catches only Enter.
    const bool bLineFeed = event->key() == Qt::Key_J && (event->modifiers() & Qt::ControlModifier);
    if (m_enterMode == EnterMode::Swallow && (bEnter || bLineFeed)) {
        event->accept();
        return;
    }
    if (m_enterMode == EnterMode::Forward && bEnter) {
        event->accept();
        emit enterPressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CWxEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (CWxListBox* list = m_pDropDown.data(); list && event->button() == Qt::LeftButton)
        list->OwnerClicked();
}

void CWxEdit::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        // The background goes down before the line edit paints, and this painter is closed first
        // because a widget allows only one active painter.
        painter.fillRect(rect(), m_crBackground);
    }
    QLineEdit::paintEvent(event);
    if (m_border == Border::None) return;
    QPainter painter(this);
    if (m_border == Border::BottomLine) {
        painter.setPen(m_crBottomLine);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    } else {
        painter.setPen(hasFocus() ? m_crFrameFocused : m_crFrameUnfocused);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
