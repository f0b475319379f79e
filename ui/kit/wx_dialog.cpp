/*
 * Frameless dialog that paints its own background, title bar and frame lines, and handles moving,
 * maximizing and title-bar buttons itself. m_titleBar holds layout, hover and button state; resize
 * and window-state changes refresh it, and painting goes background, bar, then frame. Dragging the
 * caption uses the system move where it can, else a manual move by a stored offset. Title-bar
 * buttons act through an application-wide event filter that pairs a left press with a release.
 */
#include "uikit/wx_dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "uikit/wx_colors.h"

CWxDialog::CWxDialog(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // Presses and releases of the whole window are looked at before the
    // control under the pointer gets them, so that a release over a title
    // bar button counts wherever the press was.
    qApp->installEventFilter(this);
    // Lays out the bar for the starting width; resizeEvent keeps it in step afterwards.
    m_titleBar.Layout(width());
}

CWxDialog::~CWxDialog() {
    qApp->removeEventFilter(this);
}

void CWxDialog::SetTitle(const QString& text, int height, int weight) {
    m_titleBar.SetText(text);
    // A zero or negative height or weight keeps the bar's current value.
    if (height > 0) m_titleBar.SetTextHeight(height);
    if (weight > 0) m_titleBar.SetTextWeight(weight);
    setWindowTitle(text);
    update(m_titleBar.BarRect());
}

void CWxDialog::SetTitleButtons(unsigned flags) {
    m_titleBar.SetFlags(flags);
    update(m_titleBar.BarRect());
}

void CWxDialog::PaintBackground(QPainter& painter) {
    // Fills from the bottom of the bar downwards, leaving the bar's own area to PaintTitleBar.
    painter.fillRect(QRect(0, CWxTitleBar::kHeight, width(), height() - CWxTitleBar::kHeight),
                     WxColor::DialogBackground());
}

void CWxDialog::PaintTitleBar(QPainter& painter) {
    m_titleBar.Paint(painter, font());
}

void CWxDialog::PaintFrame(QPainter& painter) {
    painter.setPen(WxColor::DialogFrame());
    const int r = width() - 1;
    const int b = height() - 1;
    painter.drawLine(0, 0, 0, b);
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);
}

void CWxDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBackground(painter);
    PaintTitleBar(painter);
    PaintFrame(painter);
}

void CWxDialog::resizeEvent(QResizeEvent* event) {
    m_titleBar.Layout(width());
    QDialog::resizeEvent(event);
}

void CWxDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        m_titleBar.SetMaximized(isMaximized());
        update(m_titleBar.BarRect());
    }
    QDialog::changeEvent(event);
}

void CWxDialog::UpdateHover(const QPoint& pt) {
    const CWxTitleBar::Button before = m_titleBar.Hovered();
    // Repaints only when the hovered button changed, and then both the old and the new button
    // areas.
    if (m_titleBar.SetHovered(m_titleBar.ButtonAt(pt))) {
        update(m_titleBar.ButtonRect(before));
        update(m_titleBar.ButtonRect(m_titleBar.Hovered()));
    }
}

void CWxDialog::mousePressEvent(QMouseEvent* event) {
    const QPoint pt = event->position().toPoint();
    // A maximized window is not dragged; the press then goes on to QDialog.
    if (event->button() == Qt::LeftButton && m_titleBar.IsCaption(pt) && !isMaximized()) {
        QWindow* window = windowHandle();
        // Without a window handle, or when the platform refuses a system move, the window is moved
        // by hand in mouseMoveEvent, keeping the pointer's offset from the frame corner.
        if (!window || !window->startSystemMove()) {
            m_bDragging = true;
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CWxDialog::mouseMoveEvent(QMouseEvent* event) {
    if (m_bDragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    UpdateHover(event->position().toPoint());
    QDialog::mouseMoveEvent(event);
}

void CWxDialog::mouseReleaseEvent(QMouseEvent* event) {
    m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}

void CWxDialog::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_titleBar.IsCaption(event->position().toPoint())) {
        // A caption double click is swallowed even when there is no maximize button.
        if (m_titleBar.HasButton(CWxTitleBar::Maximize)) ToggleMaximized();
        return;
    }
    QDialog::mouseDoubleClickEvent(event);
}

void CWxDialog::leaveEvent(QEvent* event) {
    UpdateHover(QPoint(-1, -1));
    QDialog::leaveEvent(event);
}

bool CWxDialog::eventFilter(QObject* watched, QEvent* event) {
    // A second click soon after the first arrives as a double click: it
    // presses a title-bar button all the same.
    QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick) type = QEvent::MouseButtonPress;
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only events for widgets inside this window count, and only while it is shown.
    if (!widget || widget->window() != this || !isVisible()) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;

    // Maps from the global position because the event may belong to a child widget with its own
    // coordinates.
    const QPoint pt = mapFromGlobal(mouse->globalPosition().toPoint());
    const CWxTitleBar::Button over = m_titleBar.ButtonAt(pt);
    if (type == QEvent::MouseButtonPress) {
        m_pressed = over;
        // Presses are only recorded and passed on, so the control under the pointer still gets
        // them.
        return false;
    }
    const CWxTitleBar::Button pressed = m_pressed;
    m_pressed = CWxTitleBar::None;
    // With m_bEndOnClose, a release over Close rejects the dialog even when the press began
    // elsewhere.
    if (m_bEndOnClose && over == CWxTitleBar::Close) {
        reject();
        return true;
    }
    // Otherwise a button acts only when press and release were both over it; pressing Minimize and
    // releasing on Maximize does nothing and the release goes on.
    if (over != CWxTitleBar::None && over == pressed) {
        OnTitleButton(over);
        return true;
    }
    return false;
}

void CWxDialog::OnTitleButton(CWxTitleBar::Button button) {
    switch (button) {
        case CWxTitleBar::Minimize:
            showMinimized();
            break;
        case CWxTitleBar::Maximize:
            ToggleMaximized();
            break;
        case CWxTitleBar::Settings:
            emit settingsRequested();
            break;
        case CWxTitleBar::Close:
            // This path only hides; rejecting happens solely on the m_bEndOnClose path.
            hide();
            break;
        case CWxTitleBar::None:
            break;
    }
}

void CWxDialog::ToggleMaximized() {
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}
