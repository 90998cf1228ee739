#include "PasswordSetting.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <functional>

namespace store {

namespace {

constexpr int kKeyringWriteTimeoutMs = 5000;

// Runs a started keyring job in a local event loop for at most timeoutMs. The job deletes itself
// when it finishes, also after a timeout, so it is never destroyed while running.
bool waitFor(QKeychain::Job* job, int timeoutMs, QString* errorText,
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
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        if (errorText)
            *errorText = QStringLiteral("the keyring did not answer in time");
    }
    return finished && succeeded;
}

bool readKeyring(QString* password) {
    if (!QCoreApplication::instance())
        return false;
    auto* job = new QKeychain::ReadPasswordJob(QLatin1String(PasswordSetting::kKeyringService));
    job->setKey(QLatin1String(PasswordSetting::kName));
    QString ignored;
    return waitFor(job, PasswordSetting::kKeyringTimeoutMs, &ignored,
                   [password](QKeychain::Job* done) {
                       *password = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
                   });
}

} // namespace

QString PasswordSetting::databasePassword() {
    if (qEnvironmentVariableIsSet(kName))
        return qEnvironmentVariable(kName);
    QString password;
    if (readKeyring(&password))
        return password;
    return defaultPassword();
}

QString PasswordSetting::defaultPassword() {
    return QStringLiteral("580946");
}

bool PasswordSetting::storeInKeyring(const QString& password, QString* errorText) {
    if (!QCoreApplication::instance()) {
        if (errorText)
            *errorText = QStringLiteral("no application object to talk to the keyring");
        return false;
    }
    auto* job = new QKeychain::WritePasswordJob(QLatin1String(kKeyringService));
    job->setKey(QLatin1String(kName));
    job->setTextData(password);
    return waitFor(job, kKeyringWriteTimeoutMs, errorText);
}

} // namespace store
