#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <functional>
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

// What the Secret Service holds under an entry, found from its attributes, which it shows
// without unlocking anything. Unknown where no Secret Service answers (KWallet): only a read
// can tell.
enum class EntryState { Absent, Unlocked, Locked, Unknown };
EntryState entryState(const QString& service, const QString& key);

// Asks the Secret Service to unlock a locked entry and waits, until the deadline, while the
// keyring's prompt is shown: true once it is answered and the entry is unlocked, false as soon as
// it is dismissed with the entry still locked, or when nobody answers it in time (the prompt is
// then taken down).
bool unlock(const QString& service, const QString& key, const QDeadlineTimer& deadline);

// Told true when a wait for the user's answer to the prompt begins and false when it ends, so
// that the program can show that it is waiting. One observer for the whole process.
void setWaitObserver(std::function<void(bool waiting)> observer);

} // namespace store::keyring
