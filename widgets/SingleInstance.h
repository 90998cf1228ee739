#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QWidget;

namespace widgets {

// One running copy per program file name and user (LMDOneInstance1). The running copy holds a
// lock file and listens on a local socket in the user's runtime folder; a later copy finds the
// lock taken, sends the one request there is ("activate") and is expected to end. Requests from
// another user, or anything but "activate", are dropped. A lock left by a copy that died is
// recovered.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 2000;

    explicit SingleInstance(const QString& programName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the running copy (also when the runtime folder cannot be used:
    // the program then runs unguarded). False when another copy runs; it has been asked to come
    // to the front.
    bool start();

    QString lockFilePath() const;
    QString serverName() const; // the local socket's full path

    // Whether the peer of a connected local socket runs as this process's user.
    static bool isSameUser(qintptr socketDescriptor);

signals:
    void activateRequested();

private:
    bool listen();
    void sendActivate() const;
    void acceptConnections();
    void readRequest(QLocalSocket* socket);

    QString m_baseName;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// Brings a window to the front, restoring it when minimised.
void bringToFront(QWidget* window);

} // namespace widgets
