#pragma once

#include <QString>

namespace store {

class Connection;

// Where a database password came from; a refused one is reported with its origin.
// LockedKeyring: the keyring holds an entry for the file but stayed locked (its prompt was
// dismissed or not answered), and the built-in default stands in.
enum class PasswordSource { Environment, FileKeyring, SharedKeyring, LockedKeyring, Default };

struct DatabasePassword {
    QString value;
    PasswordSource source = PasswordSource::Default;
};

// The DatabasePassword setting of a file: the environment variable of that name, then the
// file's own keyring entry, then the entry that every file shared before files had their own,
// then the default. The value is never logged or shown.
class PasswordSetting {
public:
    static constexpr char kName[] = "DatabasePassword";
    // The service of the shared entry; a file's own entry has its canonical path as service
    // (and so as label) and kName as key.
    static constexpr char kKeyringService[] = "4rd.mdb";
    // A keyring that holds an entry for the file but is locked gets this long while its unlock
    // prompt is shown: the user may be typing the password into it. No keyring on the bus, no
    // entry for the file, or a dismissed prompt cost no wait.
    static constexpr int kKeyringWaitMs = 120000;

    static DatabasePassword lookUp(const QString& fileName);
    // The setting for 4rd.mdb in the working folder.
    static QString databasePassword();
    static QString defaultPassword();

    // Opens fileName with its setting. When the file refuses a password that came from the
    // keyring, the error says so (without the password); when the keyring stayed locked, the
    // error says that, and what to do.
    static void openDatabase(Connection& connection, const QString& fileName);
    // The same with a password looked up before.
    static void openDatabase(Connection& connection, const QString& fileName,
                             const DatabasePassword& password);

    // Stores a file's new password in its own keyring entry; false (with a reason) when no
    // keyring answers.
    static bool storeInKeyring(const QString& fileName, const QString& password,
                               QString* errorText);
};

} // namespace store
