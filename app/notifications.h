#pragma once

#include <QObject>
#include <QStringList>
#include <map>

#include "store/task_store.h"

namespace wexo {

// Reminders as desktop notifications (org.freedesktop.Notifications on the
// session bus), with "Open" and "Done" buttons where the notification
// server offers actions. Nothing is sent when there is no server.
class ReminderNotifications : public QObject {
    Q_OBJECT
public:
    explicit ReminderNotifications(QObject* parent = nullptr);

    // Whether the server answers and shows buttons (asked once).
    bool Available();
    bool OffersActions();
    // Sends one notification for a due task; false when none was sent.
    bool Notify(const TaskKey& key, const QString& title, const QStringList& lines);

signals:
    void openRequested(const TaskKey& key);
    void doneRequested(const TaskKey& key);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    void AskCapabilities();

    bool m_bAsked = false;
    bool m_bAvailable = false;
    bool m_bActions = false;
    std::map<uint, TaskKey> m_sent;
};

}  // namespace wexo
