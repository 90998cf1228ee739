#include "Connection.h"

#include "Error.h"
#include "FileKey.h"
#include "JournalFiles.h"
#include "SqlFunctions.h"
#include "Statement.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

Connection::Connection(const QString& componentName, QObject* parent)
    : QObject(parent) {
    setObjectName(componentName);
}

Connection::~Connection() {
    close();
}

void Connection::open(const QString& fileName, const QString& password) {
    close();
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (!QFileInfo::exists(path))
        fail(QStringLiteral("Cannot open '%1': the file does not exist").arg(path));
    openHandle(path, password, {});
}

void Connection::create(const QString& fileName, const QString& password) {
    close();
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (password.isEmpty())
        fail(QStringLiteral("Cannot create '%1': the password is empty").arg(path));
    makePrivateFile(path);
    try {
        openHandle(path, password, newFileSalt());
    } catch (const Error&) {
        QFile::remove(path);
        throw;
    }
}

// Made here, in one step, rather than by the engine: the engine would give the file the umask's
// mode, readable by every user, and it gives the -wal and -shm files the mode of this one.
void Connection::makePrivateFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return;
    if (file.exists())
        fail(QStringLiteral("Cannot create '%1': the file already exists").arg(path));
    fail(QStringLiteral("Cannot create '%1': %2").arg(path, file.errorString()));
}

void Connection::openHandle(const QString& path, const QString& password,
                            const QByteArray& newSalt) {
    m_fileName = path;
    const JournalFiles::Existing journalsBefore = JournalFiles::existing(path);
    startHandle(path, modeForbidsWriting(path) ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    applyKey(password, newSalt);
    requireCipherVersion();
    requireFileFormat();
    finishOpen();
    JournalFiles::letOwnerWriteNew(path, journalsBefore);
    m_journals.record(path);
}

void Connection::openReader(const Connection& source) {
    close();
    source.handle(); // refuses a closed source
    m_fileName = source.m_fileName;
    startHandle(m_fileName, SQLITE_OPEN_READONLY);
    if (!source.m_engineKey.isEmpty())
        useKey(QByteArray(source.m_engineKey.constData(), source.m_engineKey.size()));
    finishOpen();
    m_journals.record(m_fileName);
}

void Connection::startHandle(const QString& path, int access) {
    // A connection is used by one thread only, so the engine's per-call locking is not needed.
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, access | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        failOpen(m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                      : QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // SQLCipher 4 writes its own lines to standard error on every refused key; the open's own
    // message says what happened. Only a file silences it.
    sqlite3_exec(m_db, "PRAGMA cipher_log = '/dev/null'", nullptr, nullptr, nullptr);
}

void Connection::finishOpen() {
    try {
        // Reading the schema checks the key at once instead of at the first table.
        Statement check(m_db, QStringLiteral("SELECT count(*) FROM sqlite_master"), objectName());
        check.step();
    } catch (const Error& error) {
        failSchemaRead(error.resultCode());
    }
    if (const QString journal = JournalFiles::unwritable(m_fileName); !journal.isEmpty())
        failOpen(journal);
    m_readOnly = sqlite3_db_readonly(m_db, "main") == 1;
    // Room for both tables' pages once decrypted, so that a query over a table just read (the
    // Filters window's search) does not decrypt the file again.
    sqlite3_exec(m_db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    if (sqlfunctions::registerAll(m_db) != SQLITE_OK)
        failOpen(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// An empty password gives no key: the engine then reads only an unencrypted file.
void Connection::applyKey(const QString& password, const QByteArray& newSalt) {
    if (password.isEmpty())
        return;
    QByteArray key;
    try {
        key = engineKey(password, newSalt.isEmpty() ? readSalt() : newSalt);
    } catch (const Error& error) {
        failOpen(error.message());
    }
    useKey(std::move(key));
}

void Connection::useKey(QByteArray key) {
    m_engineKey = std::move(key);
    if (sqlite3_key(m_db, m_engineKey.constData(), int(m_engineKey.size())) != SQLITE_OK)
        failOpen(QString::fromUtf8(sqlite3_errmsg(m_db)));
    // SQLCipher 4 would read the file with its own, stronger defaults; 3.4 has no such setting
    // and reads the file's format by default.
    sqlite3_exec(m_db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
}

// The key is always derived here, so that a password means the same to an open, a create and a
// re-key. A file too short to hold a salt (empty) gets a new one, as a new file does.
QByteArray Connection::engineKey(const QString& password, const QByteArray& salt) const {
    QByteArray passwordBytes = password.toUtf8();
    QByteArray key = rawFileKey(passwordBytes, salt.isEmpty() ? newFileSalt() : salt);
    wipeKey(passwordBytes);
    return key;
}

void Connection::requireCipherVersion() {
    try {
        Statement version(m_db, QStringLiteral("PRAGMA cipher_version"), objectName());
        if (version.step()) {
            m_cipherVersion = version.column(0).toString();
            return;
        }
    } catch (const Error&) {
    }
    failOpen(QStringLiteral("this build is not linked with SQLCipher"));
}

// The file format's cipher settings, as the engine will use them. Checked before the first read,
// so that an engine that cannot read the format says so instead of "wrong password".
void Connection::requireFileFormat() {
    struct Setting {
        const char* pragma;
        const char* expected;
        const char* meaning;
    };
    static constexpr Setting kSettings[] = {
        {"cipher_page_size", "1024", "page size"},
        {"kdf_iter", "64000", "key derivation rounds"},
        {"cipher_kdf_algorithm", "PBKDF2_HMAC_SHA1", "key derivation"},
        {"cipher_hmac_algorithm", "HMAC_SHA1", "page authentication"},
    };
    for (const Setting& setting : kSettings) {
        Statement pragma(m_db, QStringLiteral("PRAGMA ") + QLatin1String(setting.pragma),
                         objectName());
        // SQLCipher 3.4 knows only SHA-1 and does not report the algorithms.
        if (!pragma.step())
            continue;
        const QString value = pragma.column(0).toString();
        if (value != QLatin1String(setting.expected))
            failOpen(QStringLiteral("the database engine, SQLCipher %1, would use %2 %3 where the "
                                    "file format has %4; this build cannot read or write the file")
                         .arg(m_cipherVersion, QLatin1String(setting.meaning), value,
                              QLatin1String(setting.expected)));
    }
}

QByteArray Connection::fileSalt() const {
    handle(); // refuses a closed connection, as every other use of the file does
    return readSalt();
}

// Through the engine's own descriptor of the file: closing another one would drop the locks that
// this process's connections hold on it, and another program could then remove the log they use.
QByteArray Connection::readSalt() const {
    sqlite3_file* file = nullptr;
    QByteArray salt(kFileSaltBytes, '\0');
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods ||
        file->pMethods->xRead(file, salt.data(), kFileSaltBytes, 0) != SQLITE_OK)
        return {};
    return salt;
}

void Connection::failSchemaRead(int result) {
    if ((result & 0xff) == SQLITE_NOTADB)
        failOpen(QStringLiteral("wrong password, or not a database file"),
                 Error::Reason::RefusedKey);
    failOpen(openFailure(result, sqlite3_system_errno(m_db)));
}

// The owner of a file (and root) may write it whatever its mode says, but a mode without the
// owner's write permission is how a user protects it: the file then opens for reading only, as
// it does for everyone else.
bool Connection::modeForbidsWriting(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const uid_t user = geteuid();
    return (user == 0 || user == status.st_uid) && (status.st_mode & S_IWUSR) == 0;
}

// The engine names what failed ("unable to open database file", "disk I/O error"); the user
// needs to know why, and what to do.
QString Connection::openFailure(int result, int systemError) const {
    if (systemError == ENOSPC || systemError == EDQUOT || (result & 0xff) == SQLITE_FULL)
        return QStringLiteral("the disk is full: make room on it and start the program again");
    if ((result & 0xff) != SQLITE_CANTOPEN)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    const QFileInfo file(m_fileName);
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("the folder %1 cannot be written: %2 needs its -wal and -shm files "
                              "beside it")
            .arg(file.absolutePath(), file.fileName());
    const QString journal = JournalFiles::unwritable(m_fileName);
    return journal.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_db)) : journal;
}

QString Connection::readOnlyReason() const {
    return QStringLiteral("'%1' is read-only: its contacts and loans can be looked at, but "
                          "nothing can be changed")
        .arg(m_fileName);
}

void Connection::failOpen(const QString& reason, Error::Reason kind) {
    const QString path = m_fileName;
    close();
    fail(QStringLiteral("Cannot open '%1': %2").arg(path, reason), kind);
}

void Connection::close() {
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    wipeKey(m_engineKey);
    m_engineKey.clear();
    m_readOnly = false;
    m_journals.clear();
}

sqlite3* Connection::handle() const {
    if (!m_db)
        fail(QStringLiteral("The connection is not open"));
    if (const QString problem = m_journals.problem(m_fileName); !problem.isEmpty())
        fail(problem);
    return m_db;
}

void Connection::setBusyTimeout(int milliseconds) {
    m_busyTimeoutMs = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

int Connection::execute(const QString& sql, const QVariantList& parameters,
                        const QString& componentName) {
    Statement statement(handle(), sql, componentName.isEmpty() ? objectName() : componentName);
    statement.run(parameters);
    return sqlite3_changes(m_db);
}

// Not a statement: the insert it follows has checked the journal files already.
qint64 Connection::lastInsertRowId() const {
    if (!m_db)
        fail(QStringLiteral("The connection is not open"));
    return sqlite3_last_insert_rowid(m_db);
}

// The engine rewrites every page in one transaction and reports no failure of it: a lock, a
// read-only file or a full disk would leave the file as it was behind a success. So the write
// lock and the room for the rewritten pages are tried first, where a failure has its message.
void Connection::rekey(const QString& newPassword) {
    if (newPassword.isEmpty())
        fail(QStringLiteral("Cannot change the password of '%1': the new password is empty: "
                            "nothing was changed")
                 .arg(m_fileName));
    const QString obstacle = rewriteObstacle();
    if (!obstacle.isEmpty())
        fail(QStringLiteral("Cannot change the password of '%1': %2: nothing was changed")
                 .arg(m_fileName, obstacle));
    QByteArray key = engineKey(newPassword, readSalt());
    const int result = sqlite3_rekey(handle(), key.constData(), int(key.size()));
    if (result != SQLITE_OK) {
        wipeKey(key);
        fail(QStringLiteral("Cannot change the password of '%1': %2")
                 .arg(m_fileName, QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    wipeKey(m_engineKey);
    m_engineKey = std::move(key);
}

QString Connection::rewriteObstacle() {
    // SQLite 3.46 begins a write transaction on a file it opened for reading only.
    if (m_readOnly)
        return QStringLiteral("the file is write-protected");
    if (sqlite3_exec(handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!reserveRewriteRoom())
        return QString::fromUtf8(sqlite3_errstr(SQLITE_FULL));
    return {};
}

// Every page goes through the -wal once more, after the frames it holds; the blocks are given to
// that file beyond its end, so that the engine's writes cannot run out of room halfway. False
// only when the disk is full.
bool Connection::reserveRewriteRoom() {
    constexpr qint64 kFrameHeaderBytes = 24;
    constexpr qint64 kWalHeaderBytes = 32;
    const qint64 pages = pragmaValue(QStringLiteral("page_count"));
    const qint64 pageSize = pragmaValue(QStringLiteral("page_size"));
    const QByteArray wal = QFile::encodeName(m_fileName + QStringLiteral("-wal"));
    const int fd = ::open(wal.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return true;
    const off_t frames = lseek(fd, 0, SEEK_END);
    const int failed = fallocate(fd, FALLOC_FL_KEEP_SIZE, frames,
                                 kWalHeaderBytes + pages * (pageSize + kFrameHeaderBytes));
    const int reason = errno;
    ::close(fd);
    return failed == 0 || (reason != ENOSPC && reason != EDQUOT);
}

qint64 Connection::pragmaValue(const QString& name) const {
    Statement pragma(handle(), QStringLiteral("PRAGMA ") + name, objectName());
    pragma.step();
    return pragma.column(0).toLongLong();
}

qint64 Connection::dataVersion() const {
    return pragmaValue(QStringLiteral("data_version"));
}

void Connection::fail(const QString& message, Error::Reason kind) const {
    throw Error(objectName(), message, kind);
}

} // namespace store
