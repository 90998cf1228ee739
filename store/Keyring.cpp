#include "Keyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <functional>

namespace store::keyring {

namespace {

constexpr char kSecretService[] = "org.freedesktop.secrets";
constexpr char kSecretServicePath[] = "/org/freedesktop/secrets";
constexpr char kSecretServiceInterface[] = "org.freedesktop.Secret.Service";
constexpr char kCollectionInterface[] = "org.freedesktop.Secret.Collection";
constexpr int kUnlockPollMs = 250;
// A keyring that hangs must not hold the wait for the unlock beyond its deadline for long.
constexpr int kPropertyCallTimeoutMs = 2000;

const char* const kKeyringServices[] = {kSecretService, "org.kde.kwalletd6", "org.kde.kwalletd5"};

int remainingMs(const QDeadlineTimer& deadline) {
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

// Runs a started keyring job in a local event loop until the deadline. The job deletes itself
// when it finishes, also after a time-out, so it is never destroyed while running.
bool waitFor(QKeychain::Job* job, const QDeadlineTimer& deadline, QString* errorText,
             const std::function<void(QKeychain::Job*)>& onSuccess = {}) {
    job->setAutoDelete(true);
    bool finished = false;
    bool succeeded = false;
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        succeeded = done->error() == QKeychain::NoError;
        if (succeeded && onSuccess)
            onSuccess(done);
        if (!succeeded && errorText)
            *errorText = done->errorString();
        loop.quit();
    });
    job->start();
    if (!finished) {
        QTimer::singleShot(remainingMs(deadline), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        if (errorText)
            *errorText = QStringLiteral("the keyring did not answer in time");
    }
    return finished && succeeded;
}

QVariant secretServiceProperty(const QString& path, const char* interface, const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QLatin1String(kSecretService), path, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QLatin1String(interface) << QLatin1String(name);
    const QDBusReply<QDBusVariant> reply =
        QDBusConnection::sessionBus().call(get, QDBus::Block, kPropertyCallTimeoutMs);
    return reply.isValid() ? reply.value().variant() : QVariant();
}

bool anyCollectionLocked() {
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(kSecretService)))
        return false;
    const QVariant collections = secretServiceProperty(QLatin1String(kSecretServicePath),
                                                       kSecretServiceInterface, "Collections");
    for (const QDBusObjectPath& collection : qdbus_cast<QList<QDBusObjectPath>>(collections)) {
        if (secretServiceProperty(collection.path(), kCollectionInterface, "Locked").toBool())
            return true;
    }
    return false;
}

} // namespace

bool serviceReachable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    // A keyring that runs is the common case and a short question per name; the bus's list of
    // every name it can start is asked for only when none does.
    for (const char* service : kKeyringServices) {
        if (names->isServiceRegistered(QLatin1String(service)))
            return true;
    }
    const QStringList activatable = names->activatableServiceNames().value();
    for (const char* service : kKeyringServices) {
        if (activatable.contains(QLatin1String(service)))
            return true;
    }
    return false;
}

std::optional<QString> read(const QString& service, const QString& key,
                            const QDeadlineTimer& deadline) {
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    QString password;
    const bool found = waitFor(job, deadline, nullptr, [&password](QKeychain::Job* done) {
        password = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
    });
    return found ? std::optional<QString>(password) : std::nullopt;
}

bool write(const QString& service, const QString& key, const QString& password,
           const QDeadlineTimer& deadline, QString* errorText) {
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(password);
    return waitFor(job, deadline, errorText);
}

bool waitUntilUnlocked(const QDeadlineTimer& deadline) {
    if (!anyCollectionLocked())
        return false;
    QEventLoop loop;
    QTimer poll;
    bool unlocked = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        unlocked = !anyCollectionLocked();
        if (unlocked || deadline.hasExpired())
            loop.quit();
    });
    poll.start(kUnlockPollMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return unlocked;
}

} // namespace store::keyring
