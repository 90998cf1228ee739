#pragma once

#include <QByteArray>

namespace store {

// The key the engine derives from a password to open a file: PBKDF2-HMAC-SHA1 over the file's
// salt (its first 16 bytes) in 64,000 rounds, 32 bytes, written in the engine's raw-key form
// "x'<64 hex digits>'", which opens the file without the engine deriving it again. Worked out
// here in under half the engine's time, its two 20-byte blocks side by side, because it is the
// largest part of opening a file: both programs wait for it at every start. The caller wipes
// the result once the engine has it.
QByteArray rawFileKey(const QByteArray& password, const QByteArray& salt);

// Overwrites a key or password in memory before it is dropped.
void wipeKey(QByteArray& key);

constexpr int kFileSaltBytes = 16;

} // namespace store
