#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <optional>

// The desktop keyring (Secret Service or KWallet) through QtKeychain, for the password setting.
// An entry is a service and a key; on the Secret Service the service is also its label. Every
// call runs the session's event loop while it waits and needs the application object.
namespace store::keyring {

// Whether a keyring can answer on the session bus: running, or started by the bus on demand. A
// session without one is told at once, without waiting for any time-out.
bool serviceReachable();

// The stored password, or nothing when there is no such entry or no answer before the deadline.
// A locked keyring asks the user to unlock it, and the read waits for that answer.
std::optional<QString> read(const QString& service, const QString& key,
                            const QDeadlineTimer& deadline);

bool write(const QString& service, const QString& key, const QString& password,
           const QDeadlineTimer& deadline, QString* errorText);

// Waits while a collection of the Secret Service is locked, for instance while the user is
// still asked to unlock it at login. False when none was locked or it stayed locked until the
// deadline; true once it has been unlocked, so that a read is worth trying again.
bool waitUntilUnlocked(const QDeadlineTimer& deadline);

} // namespace store::keyring
