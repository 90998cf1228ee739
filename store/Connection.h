#pragma once

#include "Error.h"
#include "JournalFiles.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;

namespace store {

// The database connection (ADOConnection1): one SQLCipher handle on an existing file. It never
// creates the file, sets a busy timeout so that readers and the writer wait for each other, and
// registers the SQL functions the queries use: day(x), month(x) of a date-time value (null for
// null), contains_ci(text, part) and contains_ci_any(part, text, ...), case-insensitive
// substring tests for every alphabet.
class Connection : public QObject {
    Q_OBJECT

public:
    static constexpr int kBusyTimeoutMs = 5000;

    explicit Connection(const QString& componentName, QObject* parent = nullptr);
    ~Connection() override;

    // Opens fileName (resolved against the working directory) with the key. Fails with a
    // message naming the problem: missing file, wrong password or not a database, ... The key
    // is never part of a message.
    void open(const QString& fileName, const QString& password);
    // Makes a new file (refusing an existing one) that only its owner may read or write, and keeps
    // it open; only the database tool and the tests create files.
    void create(const QString& fileName, const QString& password);
    // Opens the file that source has open, with its key, for reading only: a second reader of
    // the same file for another thread. Source's open checked the file and its format.
    void openReader(const Connection& source);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The file opened, but only for reading (it is write-protected); readOnlyReason() says so.
    bool readOnly() const { return m_readOnly; }
    QString readOnlyReason() const;
    QString fileName() const { return m_fileName; }
    // The file's first 16 bytes, the random salt the engine wrote at its creation and never
    // changes; empty while the file is too short to hold one.
    QByteArray fileSalt() const;

    // Throws when not connected, and when the -wal or -shm file beside the database is no longer
    // the one the connection opened, or cannot be written.
    sqlite3* handle() const;

    // How long a statement waits for another connection's lock before it fails.
    void setBusyTimeout(int milliseconds);

    // One self-committing statement with positional (?) parameters; returns the changed rows.
    // Its errors carry componentName, the connection's own name when none is given.
    int execute(const QString& sql, const QVariantList& parameters = {},
                const QString& componentName = {});
    qint64 lastInsertRowId() const;

    // Re-encrypts the open file with another key. A failure to take the write lock or to find
    // room for the rewrite says "...: nothing was changed". The engine reports no failure of the
    // rewrite itself: open the file with the new key before relying on it.
    void rekey(const QString& newPassword);

    // Changes when another connection commits to the file (not on this connection's own writes),
    // so a reader can tell that rows it read earlier are still what the file holds.
    qint64 dataVersion() const;

private:
    void makePrivateFile(const QString& path);
    QString rewriteObstacle();
    bool reserveRewriteRoom();
    qint64 pragmaValue(const QString& name) const;
    void openHandle(const QString& fileName, const QString& password, const QByteArray& newSalt);
    void startHandle(const QString& path, int access);
    void applyKey(const QString& password, const QByteArray& newSalt);
    void useKey(QByteArray key);
    void finishOpen();
    QByteArray engineKey(const QString& password, const QByteArray& salt) const;
    void requireCipherVersion();
    void requireFileFormat();
    QByteArray readSalt() const;
    QString openFailure(int result, int systemError) const;
    [[noreturn]] void failSchemaRead(int result);
    [[noreturn]] void failOpen(const QString& reason, Error::Reason kind = Error::Reason::Other);
    [[noreturn]] void fail(const QString& message, Error::Reason kind = Error::Reason::Other) const;

    static bool modeForbidsWriting(const QString& path);

    sqlite3* m_db = nullptr;
    // The engine's key, kept as the engine keeps its own copy, for openReader(); wiped at close.
    QByteArray m_engineKey;
    bool m_readOnly = false;
    JournalFiles m_journals;
    QString m_fileName;
    QString m_cipherVersion;
    int m_busyTimeoutMs = kBusyTimeoutMs;
};

} // namespace store
