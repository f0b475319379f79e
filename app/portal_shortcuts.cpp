/*
 * Binds global shortcuts through the desktop portal's GlobalShortcuts interface and relays their
 * presses as activated(id). Available() probes the portal once and then listens for Activated.
 * Bind() creates a session on first use through EnsureSession(), then sends the whole list of
 * bound shortcuts. Both portal methods answer through a Request object, so Call() subscribes to
 * that object's Response before calling and then waits for it. PortalTrigger builds the trigger
 * text that Bind() expects.
 */
#include "portal_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

#include "hotkeys.h"

namespace wexo::portal {

// One shortcut as the portal takes it: its id and its options.
struct Shortcut {
    QString sId;
    QVariantMap options;
};
using ShortcutList = QList<Shortcut>;

// Marshals a Shortcut as a D-Bus structure of a string and a variant map, which is the element
// type of the list sent to BindShortcuts.
inline QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.sId << shortcut.options;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.sId >> shortcut.options;
    argument.endStructure();
    return argument;
}

}  // namespace wexo::portal

Q_DECLARE_METATYPE(wexo::portal::Shortcut)

namespace wexo {

using portal::Shortcut;
using portal::ShortcutList;

namespace {

const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The object path the portal will answer on, from our bus name and a token.
QString RequestPath(const QString& token) {
    // This is the unique bus name without its leading colon and with dots turned into underscores:
    // ":1.42" becomes "1_42", the form the portal uses in request paths.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    // It starts as a non-zero code so that a waiter that never heard back does not look
    // successful; the portal reports 0 for success.
    uint nResponse = 2;
    QVariantMap results;
    bool bAnswered = false;

public slots:
    void OnResponse(uint response, const QVariantMap& answer) {
        nResponse = response;
        results = answer;
        bAnswered = true;
        emit answered();
    }

signals:
    void answered();
};

}  // namespace

QString PortalTrigger(unsigned mods, unsigned virtualKey) {
    QStringList parts;
    if (mods & kModControl) parts << QStringLiteral("CTRL");
    if (mods & kModAlt) parts << QStringLiteral("ALT");
    if (mods & kModShift) parts << QStringLiteral("SHIFT");
    if (mods & kModWin) parts << QStringLiteral("LOGO");
    // Modifiers come first in the fixed order CTRL, ALT, SHIFT, LOGO. Letters and digits stand for
    // themselves, and 0x70 to 0x87 map to F1 to F24 (0x87 - 0x70 + 1 = 24). Any other key gives an
    // empty string, which Bind() refuses. Control, Shift and 'M' give "CTRL+SHIFT+M".
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        parts << QString(QChar(virtualKey));
    else if (virtualKey >= 0x70 && virtualKey <= 0x87)
        parts << QStringLiteral("F%1").arg(virtualKey - 0x70 + 1);
    else
        return QString();
    return parts.join(QLatin1Char('+'));
}

PortalShortcuts::PortalShortcuts(QObject* parent) : QObject(parent) {
    // These must be registered before a Shortcut list is put in a QVariant for BindShortcuts, so
    // that the list marshals as an array of structures.
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<ShortcutList>();
}

bool PortalShortcuts::Available() {
    if (m_bAsked) return m_bAvailable;
    m_bAsked = true;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortal, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kShortcuts << QStringLiteral("version");
    // Reads the interface's version property; any reply other than an error means the portal
    // offers it. The call blocks for at most 2 seconds and is made only once, because m_bAsked is
    // set before it.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    m_bAvailable = reply.type() == QDBusMessage::ReplyMessage;
    if (m_bAvailable)
        QDBusConnection::sessionBus().connect(
            kPortal, kPortalPath, kShortcuts, QStringLiteral("Activated"), this,
            SLOT(OnActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    return m_bAvailable;
}

bool PortalShortcuts::Call(const QString& method, const QList<QVariant>& arguments,
                           const QString& token, QVariantMap& results) {
    ResponseWaiter waiter;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString path = RequestPath(token);
    // The subscription is made before the method call so that a Response sent right after the
    // reply is not missed.
    bus.connect(kPortal, path, kRequest, QStringLiteral("Response"), &waiter,
                SLOT(OnResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kShortcuts, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) return false;
    // The blocking call runs no event loop, so the Response may still be waiting for delivery. A
    // local loop then runs until answered() or until 10 seconds pass, and it also handles any
    // other pending events in the meantime.
    if (!waiter.bAnswered) {
        QEventLoop loop;
        connect(&waiter, &ResponseWaiter::answered, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    bus.disconnect(kPortal, path, kRequest, QStringLiteral("Response"), &waiter,
                   SLOT(OnResponse(uint, QVariantMap)));
    results = waiter.results;
    return waiter.bAnswered && waiter.nResponse == 0;
}

bool PortalShortcuts::EnsureSession() {
    if (!m_sSession.isEmpty()) return true;
    const QString token = QStringLiteral("wexo%1").arg(++m_nToken);
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("wexo_session")}};
    QVariantMap results;
    if (!Call(QStringLiteral("CreateSession"), {options}, token, results)) return false;
    m_sSession = results.value(QStringLiteral("session_handle")).toString();
    return !m_sSession.isEmpty();
}

bool PortalShortcuts::Bind(int id, const QString& description, const QString& trigger) {
    if (!Available() || trigger.isEmpty() || !EnsureSession()) return false;
    // The shortcut is recorded before the call, so it stays in m_bound even when the portal
    // refuses and is sent again with the next Bind. Each call sends every bound shortcut, using
    // the decimal id as its portal id.
    m_bound[id] = {description, trigger};
    ShortcutList shortcuts;
    for (const auto& [shortcutId, bound] : m_bound)
        shortcuts.push_back({QString::number(shortcutId),
                             {{QStringLiteral("description"), bound.first},
                              {QStringLiteral("preferred_trigger"), bound.second}}});
    const QString token = QStringLiteral("wexo%1").arg(++m_nToken);
    QVariantMap results;
    return Call(QStringLiteral("BindShortcuts"),
                {QVariant::fromValue(QDBusObjectPath(m_sSession)), QVariant::fromValue(shortcuts),
                 QString(), QVariantMap{{QStringLiteral("handle_token"), token}}},
                token, results);
}

void PortalShortcuts::OnActivated(const QDBusObjectPath& session, const QString& shortcut,
                                  qulonglong, const QVariantMap&) {
    // Activations from other sessions are ignored, as are ids that do not parse or were never
    // bound.
    if (session.path() != m_sSession) return;
    bool ok = false;
    const int id = shortcut.toInt(&ok);
    if (ok && m_bound.count(id)) emit activated(id);
}

}  // namespace wexo

#include "portal_shortcuts.moc"
