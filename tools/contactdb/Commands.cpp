#include "Commands.h"

#include "Console.h"
#include "CreateLeftovers.h"
#include "ExitCode.h"
#include "NewDatabase.h"
#include "PasswordInput.h"
#include "SampleData.h"

#include "Connection.h"
#include "DateTime.h"
#include "Error.h"
#include "FieldDef.h"
#include "PasswordSetting.h"
#include "Schema.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace contactdb {

namespace {

QString databaseFile() {
    return QString::fromLatin1(store::schema::kDatabaseFileName);
}

QString databasePath() {
    return QDir::current().absoluteFilePath(databaseFile());
}

void openDatabase(store::Connection& connection, const QString& password) {
    connection.open(databaseFile(), password);
}

QVariant singleValue(store::Connection& connection, const QString& sql) {
    store::Statement statement(connection, sql, connection.objectName());
    return statement.step() ? statement.column(0) : QVariant();
}

void printCount(store::Connection& connection, const QString& table, const QString& meaning) {
    const QVariant count =
        singleValue(connection, store::schema::selectSql(table, {QStringLiteral("count(*)")}));
    printOut(QStringLiteral("%1 (%2): %3 rows\n").arg(table, meaning, count.toString()));
}

QStringList integrityCheck(store::Connection& connection) {
    store::Statement statement(connection, QStringLiteral("PRAGMA integrity_check"),
                               connection.objectName());
    QStringList lines;
    while (statement.step())
        lines.append(statement.column(0).toString());
    return lines;
}

QString displayValue(const store::FieldDef& field, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (field.type != store::FieldType::DateTime)
        return value.toString().replace('\n', QLatin1String(" / "));
    const double days = value.toDouble();
    const QString format = store::datetime::hasTimeOfDay(days) ? QStringLiteral("yyyy-MM-dd HH:mm")
                                                               : QStringLiteral("yyyy-MM-dd");
    return store::datetime::toLocalDateTime(days).toString(format);
}

void listTable(store::Connection& connection, const QString& table,
               const QList<store::FieldDef>& columns) {
    const QStringList names = store::schema::columnNames(columns);
    printOut(QStringLiteral("\n%1: %2\n").arg(table, names.join(QLatin1String(" | "))));
    store::Statement select(connection, store::schema::selectSql(table, names), table);
    while (select.step()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values.append(displayValue(columns.at(i), select.column(i)));
        printOut(values.join(QLatin1String(" | ")) + '\n');
    }
}

void noteCreateLeftovers() {
    for (const CreateLeftover& leftover : createLeftovers(databasePath())) {
        const QString state =
            leftover.running
                ? QStringLiteral("is kept: process %1, which made it, still runs").arg(leftover.pid)
                : QStringLiteral("was left by a create that did not finish; the next "
                                 "\"contactdb create\" removes it");
        printErr(QStringLiteral("contactdb: note: %1 %2\n").arg(leftover.path, state));
    }
}

// Nobody may rely on the new key, the keyring least of all, before the file opens with it.
void verifyNewKey(const QString& oldPassword, const QString& newPassword) {
    store::Connection check(databaseFile());
    try {
        openDatabase(check, newPassword);
        return;
    } catch (const store::Error& error) {
        try {
            openDatabase(check, oldPassword);
        } catch (const store::Error&) {
            throw error;
        }
    }
    throw std::runtime_error((databasePath() +
                              " did not take the new password: nothing was changed; it still "
                              "opens with the old one")
                                 .toStdString());
}

// In the file's own keyring entry: the entry that files shared before stays for the files that
// still use it.
bool storeNewPassword(const QString& newPassword, QString* reason) {
    return store::PasswordSetting::storeInKeyring(databasePath(), newPassword, reason);
}

} // namespace

int createCommand(int sampleCount) {
    // Before the keyring is asked, which may wait for the user to unlock it.
    refuseExistingFile(databasePath());
    const QString password = store::PasswordSetting::databasePassword();
    for (const QString& removed : removeCreateLeftovers(databasePath()))
        printErr(QStringLiteral("contactdb: removed %1, left by a create that did not finish\n")
                     .arg(removed));
    SampleCounts counts;
    createDatabaseFile(databasePath(), password, [&](store::Connection& connection) {
        counts = fillSample(connection, sampleCount, QDate::currentDate());
    });
    printOut(QStringLiteral("created %1 with %2 contacts and %3 loans\n")
                 .arg(databasePath())
                 .arg(counts.contacts)
                 .arg(counts.loans));
    if (password == store::PasswordSetting::defaultPassword()) {
        printErr(QStringLiteral("contactdb: note: %1 is encrypted with the built-in password, "
                                "which anyone can read in the README; run \"contactdb passwd\" "
                                "to set one of your own.\n")
                     .arg(databaseFile()));
    }
    return kExitOk;
}

int passwdCommand() {
    const store::DatabasePassword oldPassword = store::PasswordSetting::lookUp(databaseFile());
    store::Connection connection(databaseFile());
    store::PasswordSetting::openDatabase(connection, databaseFile(), oldPassword);
    const QString newPassword = readNewPassword();
    connection.rekey(newPassword);
    connection.close();
    verifyNewKey(oldPassword.value, newPassword);

    QString reason;
    if (!storeNewPassword(newPassword, &reason)) {
        printErr(QStringLiteral("contactdb: %1 was re-keyed: it is now encrypted with the new "
                                "password, but the keyring could not store the password (%2).\n"
                                "Set the environment variable %3 to the new password for every "
                                "program that opens the file.\n")
                     .arg(databasePath(), reason, QLatin1String(store::PasswordSetting::kName)));
        return kExitPasswordNotStored;
    }
    printOut(QStringLiteral("%1 is now encrypted with the new password; the keyring holds it.\n")
                 .arg(databasePath()));
    if (qEnvironmentVariableIsSet(store::PasswordSetting::kName)) {
        printErr(QStringLiteral("contactdb: note: the environment variable %1 is set and wins "
                                "over the keyring; set it to the new password or unset it.\n")
                     .arg(QLatin1String(store::PasswordSetting::kName)));
    }
    return kExitOk;
}

int infoCommand(bool listRows) {
    noteCreateLeftovers();
    store::Connection connection(databaseFile());
    store::PasswordSetting::openDatabase(connection, databaseFile());
    printOut(QStringLiteral("%1\n").arg(databasePath()));
    const QStringList integrity = integrityCheck(connection);
    printOut(QStringLiteral("integrity check: %1\n").arg(integrity.join('\n')));
    if (integrity != QStringList{QStringLiteral("ok")}) {
        printErr(
            QStringLiteral("contactdb: the integrity check of %1 failed\n").arg(databasePath()));
        return kExitFailed;
    }

    const QStringList missing = store::schema::missingParts(connection);
    for (const QString& part : missing)
        printErr(QStringLiteral("contactdb: %1 has no %2\n").arg(databasePath(), part));
    if (!missing.isEmpty())
        return kExitFailed;

    const QString contacts = QString::fromLatin1(store::schema::kContactsTable);
    const QString loans = QString::fromLatin1(store::schema::kLoansTable);
    printCount(connection, contacts, QStringLiteral("contacts"));
    printCount(connection, loans, QStringLiteral("loans"));
    if (listRows) {
        listTable(connection, contacts, store::schema::contactColumns());
        listTable(connection, loans, store::schema::loanColumns());
    }
    return kExitOk;
}

} // namespace contactdb
