#include "single_instance.h"

#include <unistd.h>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace wexo {

namespace {

// A message: the activation token and the arguments.
QByteArray Pack(const QStringList& arguments, const QByteArray& token) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << token << arguments;
    return data;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder) : m_sFolder(folder) {
    if (m_sFolder.isEmpty()) {
        m_sFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (m_sFolder.isEmpty())
            m_sFolder = QDir::tempPath() + QStringLiteral("/wexo-%1").arg(getuid());
    }
    QDir().mkpath(m_sFolder);
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
}

QString SingleInstance::SocketPath() const {
    return m_sFolder + QStringLiteral("/wexo.socket");
}
QString SingleInstance::LockPath() const {
    return m_sFolder + QStringLiteral("/wexo.instance.lock");
}

bool SingleInstance::BecomeFirst() {
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock left by a killed first instance is stale: QLockFile takes it
    // over when the process it names is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) return false;
    // Holding the lock, any socket left behind is a dead instance's.
    QLocalServer::removeServer(SocketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(SocketPath())) return true;  // first, but nobody can reach it
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return true;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            QByteArray token;
            QStringList arguments;
            in >> token >> arguments;
            if (!in.commitTransaction()) return;  // more to come
            socket->write("ok");
            socket->flush();
            emit startRequested(arguments, token);
        });
    }
}

bool SingleInstance::HandOver(const QStringList& arguments, const QByteArray& activationToken,
                              int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(Pack(arguments, activationToken));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The first instance answers once it has the whole message.
    while (socket.bytesAvailable() < 2)
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.read(2) == "ok";
}

}  // namespace wexo
