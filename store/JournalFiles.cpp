#include "JournalFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace store {

namespace {

constexpr std::array<const char*, 2> kSuffixes = {"-wal", "-shm"};

QString journalPath(const QString& databasePath, size_t index) {
    return databasePath + QLatin1String(kSuffixes[index]);
}

// statx reads the attributes without opening the file.
bool statOf(const QString& path, struct statx* status) {
    return statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_STATX_SYNC_AS_STAT, STATX_INO,
                 status) == 0;
}

} // namespace

JournalFiles::Existing JournalFiles::existing(const QString& databasePath) {
    Existing found{};
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        struct statx status {};
        found[i] = statOf(journalPath(databasePath, i), &status);
    }
    return found;
}

void JournalFiles::letOwnerWriteNew(const QString& databasePath, const Existing& before) {
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        const QByteArray path = QFile::encodeName(journalPath(databasePath, i));
        struct stat status {};
        if (before[i] || ::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
            (status.st_mode & S_IWUSR) != 0)
            continue;
        ::chmod(path.constData(), (status.st_mode & 07777) | S_IWUSR);
    }
}

// A program that opened a write-protected 4rd.mdb leaves them write-protected too. SQLite 3.15
// refuses to open the file then; later versions open it and fail at the first write.
QString JournalFiles::unwritable(const QString& databasePath) {
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        const QFileInfo journal(journalPath(databasePath, i));
        if (journal.exists() && !journal.isWritable())
            return QStringLiteral("'%1' cannot be written: make it writable, or delete it while "
                                  "no program has %2 open")
                .arg(journal.absoluteFilePath(), QFileInfo(databasePath).fileName());
    }
    return {};
}

void JournalFiles::record(const QString& databasePath) {
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        struct statx status {};
        m_opened[i] = statOf(journalPath(databasePath, i), &status)
                          ? Identity{status.stx_dev_major, status.stx_dev_minor, status.stx_ino}
                          : Identity{};
    }
}

// Once the files are removed or replaced, the engine's writes go where no other program looks,
// and a write to an -shm the system refuses to change ends the process with SIGBUS: either way
// the statement must not run.
QString JournalFiles::problem(const QString& databasePath) const {
    for (size_t i = 0; i < kSuffixes.size(); ++i) {
        const QString path = journalPath(databasePath, i);
        struct statx status {};
        const bool found = statOf(path, &status);
        const Identity& opened = m_opened[i];
        if (opened.inode != 0 &&
            (!found ||
             opened != Identity{status.stx_dev_major, status.stx_dev_minor, status.stx_ino}))
            return QStringLiteral("'%1' was removed or replaced while the program had the file "
                                  "open, so the program cannot go on using the file safely; "
                                  "nothing was written. Close the program and start it again")
                .arg(path);
        if (found && (status.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)))
            return QStringLiteral("'%1' cannot be written: it is marked immutable or "
                                  "append-only; nothing was written. Clear the mark (chattr -i "
                                  "-a) and try again")
                .arg(path);
    }
    return {};
}

} // namespace store
