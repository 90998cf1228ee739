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

// One entry's password. A locked entry is unlocked first, which shows the keyring's prompt;
// there is nothing to wait for when the keyring holds no such entry.
std::optional<QString> entryPassword(const QString& service, const QDeadlineTimer& deadline,
                                     bool* stayedLocked) {
    const QString key = QLatin1String(PasswordSetting::kName);
    switch (keyring::entryState(service, key)) {
    case keyring::EntryState::Absent:
        return std::nullopt;
    case keyring::EntryState::Locked:
        if (!keyring::unlock(service, key, deadline)) {
            *stayedLocked = true;
            return std::nullopt;
        }
        break;
    case keyring::EntryState::Unlocked:
    case keyring::EntryState::Unknown:
        break;
    }
    return keyring::read(service, key, deadline);
}

std::optional<DatabasePassword> keyringPassword(const QString& fileName) {
    if (!QCoreApplication::instance() || !keyring::serviceReachable())
        return std::nullopt;
    const QDeadlineTimer deadline(PasswordSetting::kKeyringWaitMs);
    bool stayedLocked = false;
    const QString entry = fileEntry(fileName);
    if (!entry.isEmpty()) {
        if (const auto own = entryPassword(entry, deadline, &stayedLocked))
            return DatabasePassword{*own, PasswordSource::FileKeyring};
    }
    // The user who turned the prompt away is not asked again for the shared entry.
    if (!stayedLocked) {
        const QString shared = QLatin1String(PasswordSetting::kKeyringService);
        if (const auto old = entryPassword(shared, deadline, &stayedLocked))
            return DatabasePassword{*old, PasswordSource::SharedKeyring};
    }
    if (stayedLocked)
        return DatabasePassword{PasswordSetting::defaultPassword(), PasswordSource::LockedKeyring};
    return std::nullopt;
}

QString refusalText(PasswordSource source) {
    return source == PasswordSource::FileKeyring
               ? QStringLiteral("the password stored in the desktop keyring for this file was "
                                "refused")
               : QStringLiteral("the password stored in the desktop keyring for every 4rd.mdb "
                                "was refused");
}

// The built-in password was tried instead of the keyring's, and refused.
QString lockedText(const QString& fileName) {
    return QStringLiteral("Cannot open '%1': the desktop keyring stayed locked, so the password it "
                          "keeps for this file could not be read. Unlock the keyring (answer its "
                          "prompt, or unlock the login keyring in Passwords and Keys) and start "
                          "the program again")
        .arg(QFileInfo(fileName).absoluteFilePath());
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
        if (error.reason() != Error::Reason::RefusedKey)
            throw;
        if (password.source == PasswordSource::LockedKeyring)
            throw Error(connection.objectName(), lockedText(fileName), Error::Reason::RefusedKey);
        const bool fromKeyring = password.source == PasswordSource::FileKeyring ||
                                 password.source == PasswordSource::SharedKeyring;
        if (!fromKeyring)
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
