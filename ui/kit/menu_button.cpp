#include "uikit/menu_button.h"

#include <QMouseEvent>
#include <QTimer>

CMenuButton::CMenuButton(QWidget* parent) : CWxBitmapButton(parent) {
    // A click without the mouse (Space, a screen reader's press) opens the
    // menu once the click's own handling has returned: the menu runs a loop
    // of its own, which must not hold up whoever clicked.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_bInMouseRelease) return;
        QTimer::singleShot(0, this, [this] { Popup(); });
    });
}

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
    m_bInMouseRelease = true;
    CWxBitmapButton::mouseReleaseEvent(event);
    m_bInMouseRelease = false;
    if (event->button() != Qt::LeftButton || !m_bPressed) return;
    m_bPressed = false;
    Popup();
}

void CMenuButton::Popup() {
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
