#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

namespace widgets {
namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr qint64 kMaxRequestBytes = 64;
constexpr int kRequestTimeoutMs = 3000;

} // namespace

SingleInstance::SingleInstance(const QString& programName, QObject* parent)
    : QObject(parent)
    , m_baseName(QStringLiteral("%1-%2").arg(programName).arg(::getuid()))
    , m_folder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)) {
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath() const {
    return QDir(m_folder).filePath(m_baseName + QStringLiteral(".lock"));
}

QString SingleInstance::serverName() const {
    return QDir(m_folder).filePath(m_baseName + QStringLiteral(".socket"));
}

bool SingleInstance::start() {
    if (m_folder.isEmpty())
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process is gone counts as stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return listen();
    if (m_lock->error() != QLockFile::LockFailedError)
        return true;
    sendActivate();
    return false;
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // A socket file left by a copy that died would make listen() fail; the lock says it is ours.
    QLocalServer::removeServer(serverName());
    m_server->listen(serverName());
    return true;
}

void SingleInstance::sendActivate() const {
    // The running copy may have taken the lock a moment ago and not be listening yet.
    QDeadlineTimer deadline(kConnectTimeoutMs);
    QLocalSocket socket;
    while (!deadline.hasExpired()) {
        socket.connectToServer(serverName());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kActivateRequest);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::isSameUser(qintptr socketDescriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::getuid();
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, &QLocalSocket::abort);
        readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequestBytes);
    socket->disconnectFromServer();
    if (request == kActivateRequest)
        emit activateRequested();
}

void bringToFront(QWidget* window) {
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace widgets
