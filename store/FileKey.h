#pragma once

#include <QByteArray>

namespace store {

// The key of a file: PBKDF2-HMAC-SHA1 of the password over the file's salt (its first 16 bytes)
// in 64,000 rounds, 32 bytes, as the file format fixes it. Written in the engine's raw-key form
// with the salt, "x'<64 hex digits of key><32 of salt>'", so that the engine derives nothing
// itself: opening, creating and re-keying all mean the same by a password, whatever its text
// looks like. Worked out here in under half the engine's time, its two 20-byte blocks side by
// side, because it is the largest part of opening a file: both programs wait for it at every
// start. Throws store::Error when the second thread cannot start. The caller wipes the result
// once the engine has it.
QByteArray rawFileKey(const QByteArray& password, const QByteArray& salt);

// A salt for a new file, from the system's random source.
QByteArray newFileSalt();

// Overwrites a key or password in memory before it is dropped.
void wipeKey(QByteArray& key);

constexpr int kFileSaltBytes = 16;

} // namespace store
