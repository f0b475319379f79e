/*
 * Sends reminders as desktop notifications over the session bus and turns the user's button
 * presses back into task signals. The server's capabilities are asked once, on first use, by
 * Available() or OffersActions(). Notify() adds buttons only when the server listed "actions".
 * Each notification id the server returns is mapped to its task in m_sent; ActionInvoked looks the
 * id up to emit doneRequested or openRequested, and NotificationClosed drops the entry.
 */
#include "notifications.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QVariantMap>

#include "lang/language_table.h"

namespace wexo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

ReminderNotifications::ReminderNotifications(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // These are connected before anyone knows whether a server exists; with no server the signals
    // simply never arrive. Ids missing from m_sent, such as other programs' notifications, are
    // ignored.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnClosed(uint, uint)));
}

void ReminderNotifications::AskCapabilities() {
    if (m_bAsked) return;
    // This is set before asking, so a failed or timed-out query is not repeated and both flags
    // stay false for this object's lifetime.
    m_bAsked = true;
    QDBusInterface server(kService, kPath, kInterface, QDBusConnection::sessionBus());
    if (!server.isValid()) return;
    server.setTimeout(2000);
    const QDBusReply<QStringList> capabilities = server.call(QStringLiteral("GetCapabilities"));
    if (!capabilities.isValid()) return;
    m_bAvailable = true;
    m_bActions = capabilities.value().contains(QStringLiteral("actions"));
}

bool ReminderNotifications::Available() {
    AskCapabilities();
    return m_bAvailable;
}

bool ReminderNotifications::OffersActions() {
    AskCapabilities();
    return m_bActions;
}

bool ReminderNotifications::Notify(const TaskKey& key, const QString& title,
                                   const QStringList& lines) {
    if (!Available()) return false;
    QDBusInterface server(kService, kPath, kInterface, QDBusConnection::sessionBus());
    server.setTimeout(2000);
    QStringList actions;
    // Actions are key/label pairs. The freedesktop specification invokes "default" when the
    // notification body is clicked, and OnActionInvoked treats every key except "done" as open.
    if (m_bActions)
        actions << QStringLiteral("default") << QString::fromUtf8(lpWxNotifyOpen)
                << QStringLiteral("open") << QString::fromUtf8(lpWxNotifyOpen)
                << QStringLiteral("done") << QString::fromUtf8(lpWxNotifyDone);
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    // The name of the installed desktop entry and icon.
    const QString programId = QStringLiteral("io.github.wexo.Wexo");
    hints.insert(QStringLiteral("desktop-entry"), programId);
    const QDBusReply<uint> reply =
        server.call(QStringLiteral("Notify"), QStringLiteral("Wexo"), uint(0), programId, title,
                    lines.join(QLatin1Char('\n')), actions, hints, int(-1));
    if (!reply.isValid()) return false;
    m_sent[reply.value()] = key;
    return true;
}

void ReminderNotifications::OnActionInvoked(uint id, const QString& action) {
    auto it = m_sent.find(id);
    if (it == m_sent.end()) return;
    const TaskKey key = it->second;
    if (action == QLatin1String("done"))
        emit doneRequested(key);
    else
        emit openRequested(key);
}

void ReminderNotifications::OnClosed(uint id, uint) {
    m_sent.erase(id);
}

}  // namespace wexo
