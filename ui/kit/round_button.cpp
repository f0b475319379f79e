/*
 * Draws a rounded push button whose fill follows its state: disabled, pressed, hovered or normal,
 * in that order of precedence. It has an optional border and centred text. Hover is tracked in a
 * member flag set by enter and leave events, and each state change asks for a repaint.
 */
#include "uikit/round_button.h"

#include <QFontMetrics>
#include <QPainter>

CRoundButton2::CRoundButton2(QWidget* parent) : QAbstractButton(parent) {
    // Makes Qt deliver hover events and repaint on entering and leaving.
    setAttribute(Qt::WA_Hover);
    // Focus comes only from the keyboard; a mouse click does not take it.
    setFocusPolicy(Qt::TabFocus);
}

void CRoundButton2::SetColors(const Colors& colors) {
    m_colors = colors;
    update();
}

void CRoundButton2::SetRadius(int radius) {
    m_nRadius = radius;
    update();
}

QColor CRoundButton2::CurrentFaceColor() const {
    if (!isEnabled()) return m_colors.crFaceDisabled;
    if (isDown()) return m_colors.crFacePressed;
    if (m_bHover) return m_colors.crFaceHover;
    return m_colors.crFace;
}

QSize CRoundButton2::sizeHint() const {
    const QFontMetrics metrics(font());
    // Twelve pixels of padding on each side horizontally and six above and below.
    return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 12);
}

void CRoundButton2::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts a one-pixel antialiased border on pixel centres, so it is not
    // clipped at the widget edges.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // An invalid border colour draws no outline at all.
    painter.setPen(m_colors.crBorder.isValid() ? QPen(m_colors.crBorder) : Qt::NoPen);
    painter.setBrush(CurrentFaceColor());
    painter.drawRoundedRect(face, m_nRadius, m_nRadius);
    painter.setPen(m_colors.crText);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void CRoundButton2::enterEvent(QEnterEvent* event) {
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CRoundButton2::leaveEvent(QEvent* event) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
