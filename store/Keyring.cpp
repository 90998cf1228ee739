#include "Keyring.h"

#include "KeyringPromptAnswer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <algorithm>
#include <functional>

namespace store::keyring {

namespace {

constexpr char kSecretService[] = "org.freedesktop.secrets";
constexpr char kSecretServicePath[] = "/org/freedesktop/secrets";
constexpr char kSecretServiceInterface[] = "org.freedesktop.Secret.Service";
constexpr char kItemInterface[] = "org.freedesktop.Secret.Item";
constexpr char kPromptInterface[] = "org.freedesktop.Secret.Prompt";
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

QDBusMessage serviceCall(const char* method) {
    return QDBusMessage::createMethodCall(
        QLatin1String(kSecretService), QLatin1String(kSecretServicePath),
        QLatin1String(kSecretServiceInterface), QLatin1String(method));
}

// The items of an entry as QtKeychain stores it: the service in "server", the key in "user".
struct FoundItems {
    bool answered = false;
    QList<QDBusObjectPath> unlocked;
    QList<QDBusObjectPath> locked;
};

FoundItems searchItems(const QString& service, const QString& key) {
    static const QMetaType attributesType = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(attributesType);
    QDBusMessage search = serviceCall("SearchItems");
    search << QVariant::fromValue(
        QMap<QString, QString>{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}});
    // The bus starts a keyring that is not running yet; that may take longer than a property.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search, QDBus::Block);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {};
    return {true, qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)),
            qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1))};
}

bool anyLocked(const QList<QDBusObjectPath>& items) {
    return std::any_of(
        items.begin(), items.end(),
        [](const QDBusObjectPath& item) {
            return secretServiceProperty(item.path(), kItemInterface, "Locked").toBool();
        });
}

std::function<void(bool)>& waitObserver() {
    static std::function<void(bool)> observer;
    return observer;
}

void tellWaiting(bool waiting) {
    if (waitObserver())
        waitObserver()(waiting);
}

// A prompt nobody answered in time is taken down.
void dismissPrompt(const QDBusObjectPath& prompt) {
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QLatin1String(kSecretService), prompt.path(),
                                       QLatin1String(kPromptInterface), QStringLiteral("Dismiss")),
        QDBus::Block, kPropertyCallTimeoutMs);
}

// Shows the prompt and waits for its answer. The items may have been unlocked some other way
// meanwhile, even when the prompt was then dismissed, so the answer is their state.
bool answerOf(const QDBusObjectPath& prompt, const QList<QDBusObjectPath>& items,
              const QDeadlineTimer& deadline) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    KeyringPromptAnswer answer;
    bus.connect(QLatin1String(kSecretService), prompt.path(), QLatin1String(kPromptInterface),
                QStringLiteral("Completed"), &answer, SLOT(completed(bool, QDBusVariant)));
    QDBusMessage show =
        QDBusMessage::createMethodCall(QLatin1String(kSecretService), prompt.path(),
                                       QLatin1String(kPromptInterface), QStringLiteral("Prompt"));
    show << QString(); // no window of ours to put the prompt over
    if (bus.call(show, QDBus::Block, kPropertyCallTimeoutMs).type() != QDBusMessage::ReplyMessage)
        return false;

    tellWaiting(true);
    QEventLoop loop;
    QObject::connect(&answer, &KeyringPromptAnswer::answered, &loop, &QEventLoop::quit);
    QTimer::singleShot(remainingMs(deadline), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    tellWaiting(false);
    if (!answer.hasAnswer()) {
        dismissPrompt(prompt);
        return false;
    }
    return !anyLocked(items);
}

} // namespace

bool serviceReachable() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    // A keyring that runs is the common case and a short question per name; the bus's list of
    // every name it can start is asked for only when none does.
    for (const char* service : kKeyringServices)
        if (names->isServiceRegistered(QLatin1String(service)))
            return true;
    const QStringList activatable = names->activatableServiceNames().value();
    for (const char* service : kKeyringServices)
        if (activatable.contains(QLatin1String(service)))
            return true;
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

EntryState entryState(const QString& service, const QString& key) {
    const FoundItems items = searchItems(service, key);
    if (!items.answered)
        return EntryState::Unknown;
    if (!items.unlocked.isEmpty())
        return EntryState::Unlocked;
    return items.locked.isEmpty() ? EntryState::Absent : EntryState::Locked;
}

bool unlock(const QString& service, const QString& key, const QDeadlineTimer& deadline) {
    const FoundItems items = searchItems(service, key);
    if (!items.unlocked.isEmpty())
        return true;
    if (items.locked.isEmpty())
        return false;
    QDBusMessage request = serviceCall("Unlock");
    request << QVariant::fromValue(items.locked);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(request, QDBus::Block, kPropertyCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    const auto prompt = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1));
    // "/": unlocked without asking anyone.
    if (prompt.path() == QLatin1String("/"))
        return true;
    return answerOf(prompt, items.locked, deadline);
}

void setWaitObserver(std::function<void(bool waiting)> observer) {
    waitObserver() = std::move(observer);
}

} // namespace store::keyring
