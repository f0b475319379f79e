/*
 * A frameless popup window with a painted background colour that announces show and hide through
 * signals. Presses that land on an optional owner widget run a callback instead of going to the
 * default popup handling.
 */
#include "uikit/wx_wnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "uikit/wx_colors.h"

CWxWnd::CWxWnd(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint),
      m_crBackground(WxColor::PopupBackground()) {}

void CWxWnd::SetBackgroundColor(const QColor& color) {
    m_crBackground = color;
    update();
}

void CWxWnd::SetOwnerWidget(QWidget* owner, std::function<void()> onOwnerPress) {
    m_pOwner = owner;
    m_onOwnerPress = std::move(onOwnerPress);
}

void CWxWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_crBackground);
}

// As a popup it receives presses outside its own rect. Those that hit the visible owner go to the
// callback and are accepted, so the base handler never acts on them. All other presses reach
// QWidget as usual.
void CWxWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    QWidget* owner = m_pOwner.data();
    if (owner && !rect().contains(event->position().toPoint()) && owner->isVisible() &&
        owner->rect().contains(owner->mapFromGlobal(global)) && m_onOwnerPress) {
        event->accept();
        m_onOwnerPress();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CWxWnd::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The base handler runs before each signal, so listeners see the new visibility.
    emit shown();
}

void CWxWnd::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit hidden();
}
