/*
 * Routes Qt drag and drop events on one widget to a client, and finds the nearest ancestor that
 * handles forwarded drops. CWxDropTarget filters the window's events, packs each into a
 * CWxDropInfo and turns the client's answer into accept or ignore.
 */
#include "uikit/wx_drop.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QWidget>

CWxDropHandler* WxFindDropHandler(const QWidget* widget) {
    // Starts at the parent, so the widget itself is never returned even when it is a handler.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* handler = dynamic_cast<CWxDropHandler*>(w)) return handler;
    }
    return nullptr;
}

CWxDropTarget::CWxDropTarget(QWidget* window, CWxDropClient* client)
    : QObject(window), m_pWindow(window), m_pClient(client) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

static CWxDropInfo InfoOf(const QDropEvent* event) {
    CWxDropInfo info;
    info.pData = event->mimeData();
    info.buttons = event->buttons();
    info.modifiers = event->modifiers();
    info.effect = event->dropAction();
    info.pt = event->position().toPoint();
    return info;
}

bool CWxDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pWindow) return false;
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            m_pClient->OnWxDragOver(InfoOf(e));
            // Enter is accepted as a copy whatever the client returns, so the later move events
            // keep coming.
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return true;
        }
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            const Qt::DropAction effect = m_pClient->OnWxDragOver(InfoOf(e));
            // IgnoreAction from the client refuses a drop at this position.
            if (effect == Qt::IgnoreAction) {
                e->ignore();
            } else {
                e->setDropAction(effect);
                e->accept();
            }
            return true;
        }
        case QEvent::DragLeave:
            m_pClient->OnWxDragLeave();
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // A drop the client takes is reported as a copy.
            if (m_pClient->OnWxDrop(InfoOf(e))) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->setDropAction(Qt::IgnoreAction);
                e->ignore();
            }
            return true;
        }
        default:
            return false;
    }
}
