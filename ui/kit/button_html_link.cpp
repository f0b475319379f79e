/*
 * Paints a clickable one-line link made of an optional prefix followed by the button text. Colour,
 * weight, pixel size and underline come from setters, and each setter repaints. sizeHint and
 * paintEvent both take their font from TextFont, so measuring and drawing agree.
 */
#include "uikit/button_html_link.h"

#include <QFontMetrics>
#include <QPainter>

#include "uikit/wx_colors.h"

CButtonHtmlLinkCtrl::CButtonHtmlLinkCtrl(QWidget* parent)
    : QAbstractButton(parent),
      m_crText(WxColor::LinkText()),
      m_crBackground(WxColor::LinkBackground()) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void CButtonHtmlLinkCtrl::SetPrefix(const QString& prefix) {
    m_sPrefix = prefix;
    update();
}

// The link is only stored and shown as the tooltip. It is never painted, so no repaint is needed.
void CButtonHtmlLinkCtrl::SetLink(const QString& link) {
    m_sLink = link;
    setToolTip(link);
}

void CButtonHtmlLinkCtrl::SetTextColor(const QColor& color) {
    m_crText = color;
    update();
}

void CButtonHtmlLinkCtrl::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    update();
}

void CButtonHtmlLinkCtrl::SetBold(bool bold) {
    m_bBold = bold;
    update();
}

void CButtonHtmlLinkCtrl::SetTextHeight(int height) {
    m_nHeight = height;
    update();
}

void CButtonHtmlLinkCtrl::SetUnderlineOnHover(bool underline) {
    m_bUnderlineOnHover = underline;
    update();
}

QFont CButtonHtmlLinkCtrl::TextFont() const {
    QFont f = font();
    // A height of zero or less keeps the size of the widget's own font.
    if (m_nHeight > 0) f.setPixelSize(m_nHeight);
    f.setWeight(m_bBold ? QFont::Bold : QFont::Medium);
    f.setUnderline(IsUnderlined());
    return f;
}

QSize CButtonHtmlLinkCtrl::sizeHint() const {
    const QFontMetrics metrics(TextFont());
    // Adds two pixels of width and four of height around the prefixed text.
    return QSize(metrics.horizontalAdvance(m_sPrefix + text()) + 2, metrics.height() + 4);
}

void CButtonHtmlLinkCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An invalid background colour leaves the area unfilled, so whatever lies behind shows
    // through.
    if (m_crBackground.isValid()) painter.fillRect(rect(), m_crBackground);
    painter.setFont(TextFont());
    painter.setPen(m_crText);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_sPrefix + text());
}

void CButtonHtmlLinkCtrl::enterEvent(QEnterEvent* event) {
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CButtonHtmlLinkCtrl::leaveEvent(QEvent* event) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
