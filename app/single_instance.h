#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <memory>

namespace wexo {

// One `wexo` per user session: the first start holds a lock file and
// listens on a local socket in the user's runtime folder; a later start
// hands its command line and its activation token over the socket and
// ends, touching nothing else.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The folder is the user's runtime folder unless one is given.
    explicit SingleInstance(const QString& folder = QString());
    ~SingleInstance() override;

    // True for the first instance (it now listens); false when another
    // instance runs.
    bool BecomeFirst();
    // In a later instance: hands the arguments and the activation token to
    // the first; false when it did not answer.
    bool HandOver(const QStringList& arguments, const QByteArray& activationToken,
                  int timeoutMs = 5000);

    QString SocketPath() const;
    QString LockPath() const;

signals:
    // The first instance hears a later start.
    void startRequested(const QStringList& arguments, const QByteArray& activationToken);

private:
    void OnConnection();

    QString m_sFolder;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};

}  // namespace wexo
