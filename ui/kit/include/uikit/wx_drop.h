#pragma once

#include <QObject>
#include <QPoint>
#include <Qt>

class QMimeData;
class QWidget;

// What a drop target tells the window it serves about a drag.
struct CWxDropInfo {
    const QMimeData* pData = nullptr;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    Qt::DropAction effect = Qt::CopyAction;
    QPoint pt;  // in the target window's coordinates
};

// The window a drop target serves.
class CWxDropClient {
public:
    virtual ~CWxDropClient() = default;
    // A drag moves over the window: the effect to show (Qt::IgnoreAction
    // refuses).
    virtual Qt::DropAction OnWxDragOver(const CWxDropInfo& info) = 0;
    // True when the drop was taken.
    virtual bool OnWxDrop(const CWxDropInfo& info) = 0;
    virtual void OnWxDragLeave() = 0;
};

// A window that takes the drops its kit controls forward: a picture
// button passes its control id, a list the index of the item under the
// drop. True when the drop was taken.
class CWxDropHandler {
public:
    virtual ~CWxDropHandler() = default;
    virtual bool OnWxDropForwarded(const CWxDropInfo& info, int nTarget) = 0;
};

// The nearest ancestor of a widget (not the widget itself) that takes
// forwarded drops; null when there is none.
CWxDropHandler* WxFindDropHandler(const QWidget* widget);

// Turns the Qt drag events of one window into calls on its client. A drag
// entering always gets the copy effect. Lives as a child of the window, so
// it is revoked with it.
class CWxDropTarget : public QObject {
    Q_OBJECT
public:
    CWxDropTarget(QWidget* window, CWxDropClient* client);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pWindow;
    CWxDropClient* m_pClient;
};
