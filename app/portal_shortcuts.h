#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <map>

namespace wexo {

// Global shortcuts on Wayland, through the desktop portal
// (org.freedesktop.portal.GlobalShortcuts, offered by KDE Plasma 5.27 and
// later): a session is created, the shortcuts are bound with the trigger
// the user chose as the preferred one, and the portal reports presses.
// Where no portal offers it, Available() is false.
class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    explicit PortalShortcuts(QObject* parent = nullptr);

    // Whether the portal offers global shortcuts (asked once).
    bool Available();
    // Binds a shortcut: its id, its description and the preferred trigger
    // in the portal's form ("CTRL+SHIFT+M"). The user may change it in the
    // desktop's settings; false when the portal refused.
    bool Bind(int id, const QString& description, const QString& trigger);

signals:
    void activated(int id);

private slots:
    void OnActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);

private:
    // Calls a portal method that answers through a Request object and waits
    // (with a time-out) for its Response.
    bool Call(const QString& method, const QList<QVariant>& arguments, const QString& token,
              QVariantMap& results);
    bool EnsureSession();

    bool m_bAsked = false;
    bool m_bAvailable = false;
    QString m_sSession;
    std::map<int, std::pair<QString, QString>> m_bound;  // id -> description, trigger
    int m_nToken = 0;
};

// The portal's form of a registration ("CTRL+SHIFT+M").
QString PortalTrigger(unsigned mods, unsigned virtualKey);

}  // namespace wexo
