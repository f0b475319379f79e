#include "uikit/menu_button.h"

#include <QMouseEvent>

CMenuButton::CMenuButton(QWidget* parent) : CWxBitmapButton(parent) {}

CMenuButton::~CMenuButton() = default;

void CMenuButton::SetMenu(std::unique_ptr<QMenu> menu) {
    m_pMenu = std::move(menu);
}

QPoint CMenuButton::MenuPosition() const {
    const QRect r = rect();
    return mapToGlobal(QPoint(r.x() + r.width() - 188, r.y() + r.height() + 20));
}

void CMenuButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        m_nSavedFrame = FrameIndex();
        SetFrameIndex(kPressedFrame);
        repaint();
    }
    CWxBitmapButton::mousePressEvent(event);
}

void CMenuButton::mouseReleaseEvent(QMouseEvent* event) {
    CWxBitmapButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_bPressed) return;
    m_bPressed = false;
    emit aboutToPopup();
    QAction* chosen = nullptr;
    if (m_pMenu && !m_pMenu->isEmpty()) {
        // The menu may be replaced while it runs; keep it alive until then.
        std::unique_ptr<QMenu> menu = std::move(m_pMenu);
        chosen = menu->exec(MenuPosition());
        emit menuClosed(chosen);
    }
    SetFrameIndex(m_nSavedFrame);
    SetHover(rect().contains(mapFromGlobal(QCursor::pos())));
}
