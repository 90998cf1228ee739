#pragma once

#include <QString>

#include <array>

namespace store {

// The -wal and -shm files beside a database file, which the engine makes, opens and keeps
// using: which exist, whether they can be written, and whether those the connection opened
// are still the ones at their names. Always by path, through stat: closing a descriptor of the
// -shm would drop every lock this process holds on it.
class JournalFiles {
public:
    using Existing = std::array<bool, 2>; // -wal, -shm

    static Existing existing(const QString& databasePath);
    // The engine gives the files it makes the database file's mode: those made since `before`
    // beside a write-protected file (by root, who writes anyway) get their owner's write
    // permission back, or they would lock the owner out at the next start.
    static void letOwnerWriteNew(const QString& databasePath, const Existing& before);
    // What to do about one that exists and cannot be written; empty when there is none.
    static QString unwritable(const QString& databasePath);

    // The files as the connection opened them.
    void record(const QString& databasePath);
    void clear() { m_opened = {}; }
    // Why the connection must not go on (one it opened was removed or replaced, or one is
    // marked immutable); empty when it may.
    QString problem(const QString& databasePath) const;

private:
    struct Identity {
        unsigned deviceMajor = 0;
        unsigned deviceMinor = 0;
        quint64 inode = 0; // 0: none
        bool operator==(const Identity&) const = default;
    };

    std::array<Identity, 2> m_opened;
};

} // namespace store
