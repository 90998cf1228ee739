#include "PasswordSetting.h"

#include "Connection.h"
#include "Error.h"
#include "Keyring.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <optional>

namespace store {

namespace {

// Empty for a file that does not exist: it has no entry of its own yet.
QString fileEntry(const QString& fileName) {
    return QFileInfo(fileName).canonicalFilePath();
}

std::optional<DatabasePassword> keyringPassword(const QString& fileName) {
    if (!QCoreApplication::instance() || !keyring::serviceReachable())
        return std::nullopt;
    const QString key = QLatin1String(PasswordSetting::kName);
    const QString entry = fileEntry(fileName);
    const QDeadlineTimer deadline(PasswordSetting::kKeyringWaitMs);
    do {
        if (!entry.isEmpty()) {
            if (const auto own = keyring::read(entry, key, deadline))
                return DatabasePassword{*own, PasswordSource::FileKeyring};
        }
        const QString shared = QLatin1String(PasswordSetting::kKeyringService);
        if (const auto old = keyring::read(shared, key, deadline))
            return DatabasePassword{*old, PasswordSource::SharedKeyring};
    } while (keyring::waitUntilUnlocked(deadline));
    return std::nullopt;
}

QString refusalText(PasswordSource source) {
    return source == PasswordSource::FileKeyring
               ? QStringLiteral("the password stored in the desktop keyring for this file was "
                                "refused")
               : QStringLiteral("the password stored in the desktop keyring for every 4rd.mdb "
                                "was refused");
}

} // namespace

DatabasePassword PasswordSetting::lookUp(const QString& fileName) {
    if (qEnvironmentVariableIsSet(kName))
        return {qEnvironmentVariable(kName), PasswordSource::Environment};
    if (const auto stored = keyringPassword(fileName))
        return *stored;
    return {defaultPassword(), PasswordSource::Default};
}

QString PasswordSetting::databasePassword() {
    return lookUp(QLatin1String(schema::kDatabaseFileName)).value;
}

QString PasswordSetting::defaultPassword() {
    return QStringLiteral("580946");
}

void PasswordSetting::openDatabase(Connection& connection, const QString& fileName) {
    openDatabase(connection, fileName, lookUp(fileName));
}

void PasswordSetting::openDatabase(Connection& connection, const QString& fileName,
                                   const DatabasePassword& password) {
    try {
        connection.open(fileName, password.value);
    } catch (const Error& error) {
        const bool fromKeyring = password.source == PasswordSource::FileKeyring ||
                                 password.source == PasswordSource::SharedKeyring;
        if (!fromKeyring || error.reason() != Error::Reason::RefusedKey)
            throw;
        throw Error(error.message() + QStringLiteral("; ") + refusalText(password.source),
                    Error::Reason::RefusedKey);
    }
}

bool PasswordSetting::storeInKeyring(const QString& fileName, const QString& password,
                                     QString* errorText) {
    if (!QCoreApplication::instance()) {
        if (errorText)
            *errorText = QStringLiteral("no application object to talk to the keyring");
        return false;
    }
    const QString entry = fileEntry(fileName);
    if (entry.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("%1 does not exist").arg(fileName);
        return false;
    }
    if (!keyring::serviceReachable()) {
        if (errorText)
            *errorText = QStringLiteral("no keyring service on the session bus");
        return false;
    }
    return keyring::write(entry, QLatin1String(kName), password, QDeadlineTimer(kKeyringWaitMs),
                          errorText);
}

} // namespace store
