/*
 * Draws a single line of text over an optional background fill, with the text and the background
 * able to flash independently. Each setter stores its value and asks for a repaint; the font
 * setters copy the current widget font and change one attribute, so earlier changes to family,
 * size or weight are kept. Turning either flash on runs one timer that flips a shared phase every
 * period, and painting consults that phase.
 */
#include "uikit/label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimerEvent>

CLabel::CLabel(QWidget* parent) : QWidget(parent) {}

void CLabel::SetText(const QString& text) {
    m_sText = text;
    update();
}

void CLabel::SetTextColor(const QColor& color) {
    m_crText = color;
    update();
}

void CLabel::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    update();
}

void CLabel::SetFontName(const QString& family) {
    QFont f = font();
    f.setFamily(family);
    setFont(f);
}

void CLabel::SetFontSize(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void CLabel::SetFontBold(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void CLabel::SetAlignment(Qt::Alignment alignment) {
    m_align = alignment;
    update();
}

void CLabel::FlashText(bool on) {
    m_bFlashText = on;
    UpdateTimer();
}

void CLabel::FlashBackground(bool on) {
    m_bFlashBack = on;
    UpdateTimer();
}

void CLabel::UpdateTimer() {
    // Every change restarts the cycle with the phase set, so flashing begins from the shown state
    // and stopping it leaves the label in that state.
    m_bPhase = true;
    if (m_bFlashText || m_bFlashBack)
        m_timer.start(kFlashPeriodMs, this);
    else
        m_timer.stop();
    update();
}

void CLabel::timerEvent(QTimerEvent* event) {
    // Only this label's own timer flips the phase; timers started elsewhere go to the base class.
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_bPhase = !m_bPhase;
    update();
}

QSize CLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Two pixels of padding on each side, so the text is not drawn flush against the edge.
    return QSize(metrics.horizontalAdvance(m_sText) + 4, metrics.height() + 4);
}

void CLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // An invalid background colour, the default-constructed state, means no fill at all, whatever
    // the phase.
    if (m_crBackground.isValid() && IsBackgroundShown()) painter.fillRect(rect(), m_crBackground);
    if (!IsTextShown()) return;
    painter.setPen(m_crText);
    painter.drawText(rect(), int(m_align) | Qt::TextSingleLine, m_sText);
}
