#pragma once

#include <QString>

namespace store {

class Connection;

// Where a database password came from; a refused one is reported with its origin.
enum class PasswordSource { Environment, FileKeyring, SharedKeyring, Default };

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
    // A keyring that is locked or still starting at login gets this long to answer: the user may
    // be typing the password into its prompt meanwhile. No keyring on the bus costs no wait.
    static constexpr int kKeyringWaitMs = 120000;

    static DatabasePassword lookUp(const QString& fileName);
    // The setting for 4rd.mdb in the working folder.
    static QString databasePassword();
    static QString defaultPassword();

    // Opens fileName with its setting. When the file refuses a password that came from the
    // keyring, the error says so (without the password).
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
