/*
 * Draws a progress bar as a flat background with a darker one-pixel frame, plus a left-to-right
 * gradient fill whose width follows the value. Each setter stores its colours and repaints.
 * FilledRect computes the filled width, and paintEvent draws the gradient over that width.
 */
#include "uikit/gradient_progress.h"

#include <QLinearGradient>
#include <QPainter>

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
}

void CGradientProgressCtrl::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    update();
}

void CGradientProgressCtrl::SetGradientColors(const QColor& start, const QColor& end) {
    m_crStart = start;
    m_crEnd = end;
    update();
}

QRect CGradientProgressCtrl::FilledRect() const {
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    // Computed in 64 bits so that maximum minus minimum cannot overflow int.
    const qint64 span = qint64(maximum()) - minimum();
    // A zero or negative range, or a value below the minimum, gives an empty rectangle, so only
    // the frame is drawn.
    if (span <= 0 || value() < minimum()) return QRect();
    const qint64 done = std::min<qint64>(qint64(value()) - minimum(), span);
    // Scales the 1-pixel-inset width by the done fraction. A 100-pixel bar (inner width 98) with
    // range 0 to 200 and value 50 fills 98 * 50 / 200 = 24 pixels. Values above the maximum are
    // clamped to the full width.
    return QRect(inner.left(), inner.top(), int(inner.width() * done / span), inner.height());
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_crBackground);
    painter.setPen(m_crBackground.darker(115));
    // Shrunk by one pixel so that the one-pixel pen stays inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect filled = FilledRect();
    if (filled.isEmpty()) return;
    QLinearGradient gradient(filled.topLeft(), filled.topRight());
    gradient.setColorAt(0, m_crStart);
    gradient.setColorAt(1, m_crEnd);
    painter.fillRect(filled, gradient);
}
