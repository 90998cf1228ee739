#pragma once

#include <QString>

namespace store {

// The DatabasePassword setting: the environment variable of that name, then the desktop keyring,
// then the default. The value is never logged or shown.
class PasswordSetting {
public:
    static constexpr char kName[] = "DatabasePassword";
    static constexpr char kKeyringService[] = "4rd.mdb";
    static constexpr int kKeyringTimeoutMs = 300; // an absent keyring must not delay start-up

    static QString databasePassword();
    static QString defaultPassword();
    // Stores a new password in the keyring; false (with a reason) when no keyring answers.
    static bool storeInKeyring(const QString& password, QString* errorText);
};

} // namespace store
