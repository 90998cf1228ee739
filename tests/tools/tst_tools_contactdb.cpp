// contactdb run as a user runs it: in a temporary folder, with the password in its environment
// and no reachable keyring, so that no test touches a real user's file or keyring.

#include "Connection.h"
#include "DateTime.h"
#include "Error.h"
#include "SmallDisk.h"
#include "SqlcipherShell.h"
#include "Statement.h"
#include "WriteProtection.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kPassword[] = "tools-test-password";
constexpr int kProcessTimeoutMs = 120000;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

using Row = QVariantMap;

bool isEmptyText(const QVariant& value) {
    return value.isNull() || value.toString().isEmpty();
}

QDate dateOf(const QVariant& value) {
    return store::datetime::calendarDate(value.toDouble());
}

// The column definitions of one table in the shell's .schema output, blanks simplified.
QStringList createdColumns(const QString& schema, const QString& table) {
    const QRegularExpression create(QStringLiteral("CREATE TABLE %1\\s*\\((.*?)\\);").arg(table),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = create.match(schema);
    QStringList columns;
    for (const QString& column : match.captured(1).split(','))
        columns.append(column.simplified());
    return columns;
}

bool sameDayOfYear(const QDate& a, const QDate& b) {
    return a.month() == b.month() && a.day() == b.day();
}

} // namespace

class tst_tools_contactdb : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createMakesEmptyTablesInWalMode();
    void createMakesPrivateFiles_data();
    void createMakesPrivateFiles();
    void createInterruptedLeavesNoPartFile_data();
    void createInterruptedLeavesNoPartFile();
    void createFollowsNoPlantedLink_data();
    void createFollowsNoPlantedLink();
    void createRemovesLeftoversOfEndedProcesses();
    void createRefusesExistingFile_data();
    void createRefusesExistingFile();
    void sampleContactsHaveVariety();
    void sampleLoansHaveVariety();
    void sampleIsReproducible();
    void sampleTextsFitTheirColumns();
    void shellReadsFileWithKey();
    void shellCannotReadWithoutRightKey_data();
    void shellCannotReadWithoutRightKey();
    void fileHoldsNoReadableName();
    void passwdRekeysAndNamesTheEnvironmentVariable_data();
    void passwdRekeysAndNamesTheEnvironmentVariable();
    void createWithRawKeyFormPassword();
    void passwdOnTerminalHidesEntries_data();
    void passwdOnTerminalHidesEntries();
    void passwdOnFullDiskChangesNothing();
    void passwdOnUnwritableFileChangesNothing_data();
    void passwdOnUnwritableFileChangesNothing();
    void passwdRefuses_data();
    void passwdRefuses();
    void infoPrintsCountsAndIntegrity();
    void infoListsRows();
    void infoReportsDamagedFile();
    void infoNamesMissingParts_data();
    void infoNamesMissingParts();
    void failures_data();
    void failures();

private:
    Run contactdb(const QStringList& arguments, const QByteArray& input = {},
                  const QString& password = QString::fromLatin1(kPassword),
                  const QString& folder = {}) const;
    QProcessEnvironment childEnvironment(const QString& password) const;
    Run passwdOnTerminal(const QByteArray& firstEntry, const QByteArray& secondEntry,
                         bool* echoesAfterwards) const;
    QString databasePath(const QString& folder = {}) const;
    bool opens(const QString& password) const;
    QList<Row> rows(const QString& table, const QString& folder = {}) const;
    int rowCount(const QString& table) const;
    void createSample(int count, const QString& folder = {}) const;
    void startCreate(QProcess& process, int contacts) const;
    void dropFromFile(const QString& table, const QStringList& columns) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_tools_contactdb::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("home")));
}

void tst_tools_contactdb::cleanup() {
    m_dir.reset();
}

QProcessEnvironment tst_tools_contactdb::childEnvironment(const QString& password) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (password.isNull())
        environment.remove(QStringLiteral("DatabasePassword"));
    else
        environment.insert(QStringLiteral("DatabasePassword"), password);
    // No keyring, no settings and no display of the user who runs the tests can be reached.
    const QString home = m_dir->filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + m_dir->filePath(QStringLiteral("no-bus")));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

Run tst_tools_contactdb::contactdb(const QStringList& arguments, const QByteArray& input,
                                   const QString& password, const QString& folder) const {
    QProcess process;
    process.setProcessEnvironment(childEnvironment(password));
    process.setWorkingDirectory(folder.isEmpty() ? m_dir->path() : folder);
    process.start(QStringLiteral(CONTACTDB_PATH), arguments);
    Run run;
    if (!process.waitForStarted()) {
        run.err = QStringLiteral("contactdb did not start: ") + process.errorString();
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(kProcessTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("contactdb did not finish");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

namespace {

// Reads from the terminal until `expected` has appeared in `screen`, the terminal closes or the
// wait runs out; false unless it appeared.
bool readUntil(int terminal, const QByteArray& expected, QByteArray* screen) {
    constexpr int kWaitMs = 30000;
    constexpr int kStepMs = 100;
    for (int waited = 0; waited < kWaitMs; waited += kStepMs) {
        if (!expected.isEmpty() && screen->contains(expected))
            return true;
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, kStepMs) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got <= 0)
            return expected.isEmpty();
        screen->append(buffer, got);
    }
    return false;
}

} // namespace

// contactdb passwd with a pseudo-terminal as its standard input and output; `out` is all that the
// terminal showed.
Run tst_tools_contactdb::passwdOnTerminal(const QByteArray& firstEntry,
                                          const QByteArray& secondEntry,
                                          bool* echoesAfterwards) const {
    QByteArrayList variables;
    const QProcessEnvironment environment = childEnvironment(QString::fromLatin1(kPassword));
    for (const QString& variable : environment.toStringList())
        variables.append(variable.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const QByteArray program = CONTACTDB_PATH;
    const QByteArray folder = QFile::encodeName(m_dir->path());
    char* argv[] = {const_cast<char*>("contactdb"), const_cast<char*>("passwd"), nullptr};

    Run run;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        run.err = QStringLiteral("forkpty failed");
        return run;
    }
    if (child == 0) {
        if (chdir(folder.constData()) == 0)
            execve(program.constData(), argv, envp.data());
        _exit(127);
    }
    QByteArray screen;
    bool dialogue = readUntil(terminal, "New password: ", &screen);
    dialogue = dialogue && write(terminal, firstEntry.constData(), size_t(firstEntry.size())) > 0;
    dialogue = dialogue && readUntil(terminal, "Repeat the new password: ", &screen);
    dialogue = dialogue && write(terminal, secondEntry.constData(), size_t(secondEntry.size())) > 0;
    readUntil(terminal, {}, &screen);
    if (!dialogue)
        kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    termios settings{};
    *echoesAfterwards = tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    close(terminal);
    if (dialogue) {
        // As a shell reports it: 128 plus the number of the signal that ended the program.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = QString::fromUtf8(screen);
    return run;
}

QString tst_tools_contactdb::databasePath(const QString& folder) const {
    return QDir(folder.isEmpty() ? m_dir->path() : folder).filePath(QStringLiteral("4rd.mdb"));
}

bool tst_tools_contactdb::opens(const QString& password) const {
    store::Connection connection(QStringLiteral("check"));
    try {
        connection.open(databasePath(), password);
    } catch (const store::Error&) {
        return false;
    }
    return true;
}

QList<Row> tst_tools_contactdb::rows(const QString& table, const QString& folder) const {
    store::Connection connection(QStringLiteral("check"));
    connection.open(databasePath(folder), QString::fromLatin1(kPassword));
    store::Statement select(connection, QStringLiteral("SELECT * FROM ") + table, table);
    QList<Row> result;
    while (select.step()) {
        Row row;
        for (int i = 0; i < select.columnCount(); ++i)
            row.insert(select.columnName(i), select.column(i));
        result.append(row);
    }
    return result;
}

// Walks every page of the table, as reading its rows does, without converting them.
int tst_tools_contactdb::rowCount(const QString& table) const {
    store::Connection connection(QStringLiteral("check"));
    connection.open(databasePath(), QString::fromLatin1(kPassword));
    store::Statement count(connection, QStringLiteral("SELECT count(*) FROM ") + table, table);
    count.step();
    return count.column(0).toInt();
}

void tst_tools_contactdb::createSample(int count, const QString& folder) const {
    const Run run =
        contactdb({QStringLiteral("create"), QStringLiteral("--sample"), QString::number(count)},
                  {}, QString::fromLatin1(kPassword), folder);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

// A create long enough to be interrupted or raced with, left running.
void tst_tools_contactdb::startCreate(QProcess& process, int contacts) const {
    process.setProcessEnvironment(childEnvironment(QString::fromLatin1(kPassword)));
    process.setWorkingDirectory(m_dir->path());
    process.start(
        QStringLiteral(CONTACTDB_PATH),
        {QStringLiteral("create"), QStringLiteral("--sample"), QString::number(contacts)});
}

// SQLite has no DROP COLUMN here: the table is copied without the columns. No columns: the
// table goes.
void tst_tools_contactdb::dropFromFile(const QString& table, const QStringList& columns) const {
    store::Connection connection(QStringLiteral("check"));
    connection.open(databasePath(), QString::fromLatin1(kPassword));
    if (columns.isEmpty()) {
        connection.execute(QStringLiteral("DROP TABLE ") + table);
        return;
    }
    QStringList kept;
    store::Statement info(connection, QStringLiteral("PRAGMA table_info(%1)").arg(table), table);
    while (info.step())
        if (!columns.contains(info.column(1).toString()))
            kept.append(info.column(1).toString());
    connection.execute(
        QStringLiteral("CREATE TABLE copy AS SELECT %1 FROM %2").arg(kept.join(','), table));
    connection.execute(QStringLiteral("DROP TABLE ") + table);
    connection.execute(QStringLiteral("ALTER TABLE copy RENAME TO ") + table);
}

void tst_tools_contactdb::createMakesEmptyTablesInWalMode() {
    const Run run = contactdb({QStringLiteral("create")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY(QFile::exists(databasePath()));
    QCOMPARE(rows(QStringLiteral("danni")).size(), 0);
    QCOMPARE(rows(QStringLiteral("zaemi")).size(), 0);

    store::Connection connection(QStringLiteral("check"));
    connection.open(databasePath(), QString::fromLatin1(kPassword));
    store::Statement mode(connection, QStringLiteral("PRAGMA journal_mode"),
                          QStringLiteral("check"));
    QVERIFY(mode.step());
    QCOMPARE(mode.column(0).toString(), QStringLiteral("wal"));
}

namespace {

int modeOf(const QString& path) {
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                   : -1;
}

} // namespace

void tst_tools_contactdb::createMakesPrivateFiles_data() {
    QTest::addColumn<QString>("password"); // null: no setting, the built-in password
    QTest::addColumn<bool>("noted");
    QTest::newRow("own password") << QString::fromLatin1(kPassword) << false;
    QTest::newRow("no setting") << QString() << true;
    QTest::newRow("built-in password set") << QStringLiteral("580946") << true;
}

void tst_tools_contactdb::createMakesPrivateFiles() {
    QFETCH(QString, password);
    QFETCH(bool, noted);
    const mode_t previous = umask(022);
    const Run run = contactdb({QStringLiteral("create")}, {}, password);
    umask(previous);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.err.contains(QStringLiteral("\"contactdb passwd\"")), noted);
    QVERIFY(!run.err.contains(QStringLiteral("580946")));
    QCOMPARE(modeOf(databasePath()), 0600);

    // The engine makes the journal files when a program opens the file.
    store::Connection connection(QStringLiteral("check"));
    connection.open(databasePath(), password.isNull() ? QStringLiteral("580946") : password);
    connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Ana')"));
    QCOMPARE(modeOf(databasePath() + "-wal"), 0600);
    QCOMPARE(modeOf(databasePath() + "-shm"), 0600);
}

namespace {

enum class Moment { Start, FileBegun, RowsWritten, FileInPlace };

// The new file is built in a folder of its own beside the final name.
// The fewest contacts at which every row below still fails, run after run, on a create that
// writes into 4rd.mdb itself, on one that catches no signal and on one whose temporary name
// holds no process id (1000 missed now and then); about 1 MB of file.
constexpr int kInterruptedContacts = 5000;
// A quarter of that file: the rows are being written, and the file is not whole yet.
constexpr qint64 kRowsWrittenBytes = 256 * 1024;

qint64 largestFileSize(const QDir& folder) {
    qint64 largest = -1;
    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        largest = qMax(largest, files.nextFileInfo().size());
    return largest;
}

bool reached(Moment moment, const QDir& folder) {
    switch (moment) {
    case Moment::Start:
        return true;
    case Moment::FileBegun:
        return largestFileSize(folder) >= 0;
    case Moment::RowsWritten:
        return largestFileSize(folder) > kRowsWrittenBytes;
    case Moment::FileInPlace:
        return folder.exists(QStringLiteral("4rd.mdb"));
    }
    return false;
}

} // namespace

void tst_tools_contactdb::createInterruptedLeavesNoPartFile_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<Moment>("moment");
    const QList<QPair<const char*, int>> interruptions = {
        {"kill -9", SIGKILL}, {"Ctrl+C", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    const QList<QPair<const char*, Moment>> moments = {{"at start", Moment::Start},
                                                       {"file begun", Moment::FileBegun},
                                                       {"rows written", Moment::RowsWritten},
                                                       {"file in place", Moment::FileInPlace}};
    for (const auto& [signalName, signalNumber] : interruptions)
        for (const auto& [momentName, moment] : moments)
            QTest::addRow("%s, %s", signalName, momentName) << signalNumber << moment;
}

// Wherever the signal lands, 4rd.mdb is missing or whole, a caught signal leaves nothing else
// behind, and the next create is not blocked.
void tst_tools_contactdb::createInterruptedLeavesNoPartFile() {
    QFETCH(int, signalNumber);
    QFETCH(Moment, moment);
    const QDir folder(m_dir->path());
    QProcess process;
    startCreate(process, kInterruptedContacts);
    QVERIFY(process.waitForStarted());
    QDeadlineTimer deadline(kProcessTimeoutMs);
    while (!reached(moment, folder) && process.state() == QProcess::Running &&
           !deadline.hasExpired())
        process.waitForFinished(1);
    // Before the rename the signal must find contactdb at work, or the row proves nothing.
    QVERIFY2(moment == Moment::FileInPlace || process.state() == QProcess::Running,
             "contactdb finished before the moment came: raise kInterruptedContacts");
    // A finished process has the id 0, and kill(0, ...) would signal this test's whole group.
    const pid_t child = pid_t(process.processId());
    if (child > 0)
        kill(child, signalNumber);
    process.waitForFinished(kProcessTimeoutMs);
    QCOMPARE(process.state(), QProcess::NotRunning);

    if (QFile::exists(databasePath())) {
        try {
            QCOMPARE(rowCount(QStringLiteral("danni")), kInterruptedContacts);
        } catch (const store::Error& error) {
            QFAIL(error.what());
        }
    }
    if (signalNumber != SIGKILL) {
        QStringList left = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.removeAll(QStringLiteral("4rd.mdb"));
        left.removeAll(QStringLiteral("home"));
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
    if (!QFile::exists(databasePath())) {
        const Run next =
            contactdb({QStringLiteral("create"), QStringLiteral("--sample"), QStringLiteral("3")});
        QVERIFY2(next.exitCode == 0, qPrintable(next.err));
        QCOMPARE(rows(QStringLiteral("danni")).size(), 3);
    }
}

namespace {

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray fileContent(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The id of a process that has ended and been reaped, so that no process has it for a while.
qint64 endedProcessId() {
    QProcess process;
    process.start(QStringLiteral("true"), QStringList());
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

} // namespace

void tst_tools_contactdb::createFollowsNoPlantedLink_data() {
    QTest::addColumn<QStringList>("sides");
    QTest::newRow("-wal") << QStringList{QStringLiteral("-wal")};
    QTest::newRow("-shm") << QStringList{QStringLiteral("-shm")};
    QTest::newRow("-journal") << QStringList{QStringLiteral("-journal")};
    QTest::newRow("all three") << QStringList{QStringLiteral("-wal"), QStringLiteral("-shm"),
                                              QStringLiteral("-journal")};
}

// Another user who may write the folder plants links, all through the create, at the names
// beside the new file that its process id gives away; the files they point to stay as they were.
void tst_tools_contactdb::createFollowsNoPlantedLink() {
    QFETCH(QStringList, sides);
    constexpr int kContacts = 20000;
    const QDir folder(m_dir->path());
    QVERIFY(folder.mkdir(QStringLiteral("victims")));
    const QByteArray original = "another file of the user's, not to be touched\n";
    for (const QString& side : sides)
        QVERIFY(writeFile(folder.filePath(QStringLiteral("victims/") + side), original));

    QProcess process;
    startCreate(process, kContacts);
    QVERIFY(process.waitForStarted());
    const QString pending =
        folder.filePath(QStringLiteral("4rd.mdb.new-%1").arg(process.processId()));
    QDeadlineTimer deadline(kProcessTimeoutMs);
    while (process.state() == QProcess::Running && !deadline.hasExpired()) {
        for (const QString& side : sides) {
            // Fails while the link is there; the create may remove it, and it comes back.
            symlink(QFile::encodeName(folder.filePath(QStringLiteral("victims/") + side)),
                    QFile::encodeName(pending + side));
        }
        process.waitForFinished(1);
    }
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    for (const QString& side : sides) {
        const QFileInfo victim(folder.filePath(QStringLiteral("victims/") + side));
        QVERIFY2(victim.isFile() && !victim.isSymLink(), qPrintable(side));
        QCOMPARE(fileContent(victim.filePath()), original);
    }
    QCOMPARE(rows(QStringLiteral("danni")).size(), kContacts);
}

// What killed creates left: the file and journal files of older versions and the private
// folders, of an ended process and of one that still runs (this test), and a folder that holds
// something no create makes.
void tst_tools_contactdb::createRemovesLeftoversOfEndedProcesses() {
    const qint64 ended = endedProcessId();
    QVERIFY(ended > 0);
    const qint64 running = QCoreApplication::applicationPid();
    const QDir folder(m_dir->path());
    const QString oldFile = QStringLiteral("4rd.mdb.new-%1").arg(ended);
    const QString endedFolder = QStringLiteral("4rd.mdb.new-%1-Ab12Cd").arg(ended);
    const QString foreignFolder = QStringLiteral("4rd.mdb.new-%1-Zz99Yy").arg(ended);
    const QString runningFolder = QStringLiteral("4rd.mdb.new-%1-Qq11Ww").arg(running);
    for (const QString& name : {oldFile, oldFile + "-wal", oldFile + "-shm"})
        QVERIFY(writeFile(folder.filePath(name), "engine data"));
    for (const QString& name : {endedFolder, foreignFolder, runningFolder})
        QVERIFY(folder.mkdir(name));
    for (const QString& name :
         {endedFolder + "/4rd.mdb", endedFolder + "/4rd.mdb-wal", runningFolder + "/4rd.mdb"})
        QVERIFY(writeFile(folder.filePath(name), "engine data"));
    QVERIFY(writeFile(folder.filePath(foreignFolder + "/notes.txt"), "not a create's"));

    const Run info = contactdb({QStringLiteral("info")});
    QCOMPARE(info.exitCode, 1);
    for (const QString& name :
         {oldFile, oldFile + "-wal", oldFile + "-shm", endedFolder, foreignFolder}) {
        QVERIFY2(info.err.contains(folder.filePath(name) + " was left by a create that did not "
                                                           "finish"),
                 qPrintable(info.err));
    }
    QVERIFY2(info.err.contains(QStringLiteral("%1 is kept: process %2, which made it, still runs")
                                   .arg(folder.filePath(runningFolder))
                                   .arg(running)),
             qPrintable(info.err));

    const Run create = contactdb({QStringLiteral("create")});
    QVERIFY2(create.exitCode == 0, qPrintable(create.err));
    const QStringList left = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(QSet<QString>(left.begin(), left.end()),
             (QSet<QString>{QStringLiteral("4rd.mdb"), foreignFolder, runningFolder,
                            QStringLiteral("home")}));
    QVERIFY(QFile::exists(folder.filePath(foreignFolder + "/notes.txt")));
    QVERIFY(QFile::exists(folder.filePath(runningFolder + "/4rd.mdb")));
}

void tst_tools_contactdb::createRefusesExistingFile_data() {
    QTest::addColumn<bool>("database");
    QTest::newRow("another file of that name") << false;
    QTest::newRow("a database made before") << true;
}

void tst_tools_contactdb::createRefusesExistingFile() {
    QFETCH(bool, database);
    if (database) {
        createSample(5);
    } else {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's own data");
    }
    QFile before(databasePath());
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();

    for (const QStringList& arguments :
         {QStringList{QStringLiteral("create")},
          QStringList{QStringLiteral("create"), QStringLiteral("--sample"), QStringLiteral("3")}}) {
        const Run run = contactdb(arguments);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("already exists")), qPrintable(run.err));
    }
    QFile after(databasePath());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), original);
}

void tst_tools_contactdb::sampleContactsHaveVariety() {
    constexpr int count = 300;
    const QDate today = QDate::currentDate();
    createSample(count);
    if (QDate::currentDate() != today)
        QSKIP("midnight passed while the sample was made");
    const QList<Row> contacts = rows(QStringLiteral("danni"));
    QCOMPARE(contacts.size(), count);

    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    const QRegularExpression latin(QStringLiteral("^[A-Za-z]"));
    QSet<int> dueBirthdays;
    QSet<int> dueEvents;
    int cyrillicNames = 0, latinNames = 0, emptyParts = 0, multiLineAddresses = 0;
    int pastEvents = 0, futureEvents = 0;
    QSet<int> months;
    for (const Row& contact : contacts) {
        const QString familia = contact.value(QStringLiteral("familia")).toString();
        cyrillicNames += familia.contains(cyrillic) ? 1 : 0;
        latinNames += familia.contains(latin) ? 1 : 0;
        for (const char* part : {"ime", "prezime", "familia"})
            emptyParts += isEmptyText(contact.value(QLatin1String(part))) ? 1 : 0;
        multiLineAddresses += contact.value(QStringLiteral("adres")).toString().contains('\n');
        const QVariant rd = contact.value(QStringLiteral("rd"));
        if (!rd.isNull()) {
            months.insert(dateOf(rd).month());
            for (int day = 0; day < 3; ++day)
                if (sameDayOfYear(dateOf(rd), today.addDays(day)) && dateOf(rd) < today)
                    dueBirthdays.insert(day);
        }
        for (int slot = 1; slot <= 4; ++slot) {
            const QVariant timer = contact.value(QStringLiteral("timer%1").arg(slot));
            if (timer.isNull())
                continue;
            const QDate date = dateOf(timer);
            pastEvents += date.year() < today.year() ? 1 : 0;
            futureEvents += date.year() > today.year() ? 1 : 0;
            const qint64 ahead = today.daysTo(date);
            if (ahead >= 0 && ahead <= 2)
                dueEvents.insert(int(ahead));
        }
    }
    QVERIFY(cyrillicNames > 0);
    QVERIFY(latinNames > 0);
    QVERIFY(emptyParts > 0);
    QVERIFY(multiLineAddresses > 0);
    QCOMPARE(months.size(), 12);
    QCOMPARE(dueBirthdays, (QSet<int>{0, 1, 2}));
    QCOMPARE(dueEvents, (QSet<int>{0, 1, 2}));
    QVERIFY(pastEvents > 0);
    QVERIFY(futureEvents > 0);
}

void tst_tools_contactdb::sampleLoansHaveVariety() {
    constexpr int count = 300;
    createSample(count);
    QSet<qint64> ids;
    for (const Row& contact : rows(QStringLiteral("danni")))
        ids.insert(contact.value(QStringLiteral("id")).toLongLong());
    const QList<Row> loans = rows(QStringLiteral("zaemi"));
    QVERIFY(loans.size() >= count / 2 && loans.size() <= 2 * count);

    // An orphan loan names a deleted contact: an id the engine will never hand out again, so no
    // contact added later takes the loan over.
    qint64 lastIssuedId = 0;
    for (const Row& sequence : rows(QStringLiteral("sqlite_sequence")))
        if (sequence.value(QStringLiteral("name")) == QStringLiteral("danni"))
            lastIssuedId = sequence.value(QStringLiteral("seq")).toLongLong();
    int withDueDate = 0, withoutDueDate = 0, orphans = 0;
    for (const Row& loan : loans) {
        const bool due = !loan.value(QStringLiteral("date_back")).isNull();
        withDueDate += due ? 1 : 0;
        withoutDueDate += due ? 0 : 1;
        const qint64 client = loan.value(QStringLiteral("client_ID")).toLongLong();
        if (!ids.contains(client)) {
            ++orphans;
            QVERIFY(client > 0 && client <= lastIssuedId);
        }
    }
    QVERIFY(withDueDate > 0);
    QVERIFY(withoutDueDate > 0);
    QVERIFY(orphans > 0);
    QVERIFY(orphans < loans.size() / 10);
}

void tst_tools_contactdb::sampleIsReproducible() {
    QTemporaryDir other;
    QVERIFY(other.isValid());
    createSample(60);
    createSample(60, other.path());
    // The dates follow today, so only the texts are compared.
    const QStringList texts = {"ime",  "prezime", "familia", "other", "adres", "tel",
                               "tel1", "tel2",    "ts1",     "ts2",   "ts3",   "ts4"};
    const QList<Row> first = rows(QStringLiteral("danni"));
    const QList<Row> second = rows(QStringLiteral("danni"), other.path());
    QCOMPARE(second.size(), first.size());
    for (int i = 0; i < first.size(); ++i)
        for (const QString& column : texts)
            QCOMPARE(second.at(i).value(column), first.at(i).value(column));
    QCOMPARE(rows(QStringLiteral("zaemi"), other.path()).size(),
             rows(QStringLiteral("zaemi")).size());
}

void tst_tools_contactdb::sampleTextsFitTheirColumns() {
    createSample(500);
    const QList<QPair<QString, int>> sizes = {
        {"ime", 200}, {"prezime", 200}, {"familia", 200}, {"tel", 50},  {"tel1", 50},  {"tel2", 50},
        {"ts1", 200}, {"ts2", 200},     {"ts3", 200},     {"ts4", 200}, {"status", 50}};
    for (const Row& contact : rows(QStringLiteral("danni")))
        for (const auto& [column, size] : sizes)
            QVERIFY2(contact.value(column).toString().size() <= size, qPrintable(column));
    for (const Row& loan : rows(QStringLiteral("zaemi")))
        QVERIFY(loan.value(QStringLiteral("what")).toString().size() <= 200);
}

void tst_tools_contactdb::shellReadsFileWithKey() {
    createSample(10);
    const ShellRun run = runSqlcipherShell(databasePath(), kPassword,
                                           ".tables\n.schema\nSELECT count(*) FROM danni;\n");
    QVERIFY2(run.exitCode == 0 && run.err.isEmpty(), qPrintable(run.err));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("\\bdanni\\b.*\\bzaemi\\b"))),
             qPrintable(run.out));
    const QStringList danni = {"id INTEGER PRIMARY KEY AUTOINCREMENT",
                               "ime TEXT",
                               "prezime TEXT",
                               "familia TEXT",
                               "rd REAL",
                               "other TEXT",
                               "adres TEXT",
                               "tel TEXT",
                               "tel1 TEXT",
                               "tel2 TEXT",
                               "timer1 REAL",
                               "timer2 REAL",
                               "timer3 REAL",
                               "timer4 REAL",
                               "ts1 TEXT",
                               "ts2 TEXT",
                               "ts3 TEXT",
                               "ts4 TEXT",
                               "status TEXT"};
    const QStringList zaemi = {"zaemi_ID INTEGER PRIMARY KEY AUTOINCREMENT", "what TEXT",
                               "date_zaem REAL", "date_back REAL", "client_ID INTEGER"};
    QCOMPARE(createdColumns(run.out, QStringLiteral("danni")), danni);
    QCOMPARE(createdColumns(run.out, QStringLiteral("zaemi")), zaemi);
    QVERIFY2(run.out.trimmed().endsWith(QStringLiteral("\n10")), qPrintable(run.out));
}

void tst_tools_contactdb::shellCannotReadWithoutRightKey_data() {
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("no key") << QByteArray();
    QTest::newRow("wrong key") << QByteArray("not-the-password");
    QTest::newRow("key of the default password") << QByteArray("580946");
}

void tst_tools_contactdb::shellCannotReadWithoutRightKey() {
    QFETCH(QByteArray, password);
    createSample(10);
    const ShellRun run =
        runSqlcipherShell(databasePath(), password, ".tables\nSELECT ime FROM danni;\n");
    QVERIFY2(run.finished, qPrintable(run.err));
    QVERIFY2(!run.out.contains(QStringLiteral("danni")), qPrintable(run.out));
    // The engine's wording differs between versions; that it refused is what counts.
    QVERIFY2(!run.err.isEmpty(), qPrintable(run.out));
}

void tst_tools_contactdb::fileHoldsNoReadableName() {
    createSample(200);
    QList<QByteArray> secrets = {"danni", "zaemi", "CREATE TABLE", "SQLite format 3"};
    for (const Row& contact : rows(QStringLiteral("danni"))) {
        for (const char* column : {"ime", "familia", "adres"}) {
            const QByteArray text = contact.value(QLatin1String(column)).toString().toUtf8();
            // Shorter byte strings could turn up in ciphertext by chance.
            if (text.size() >= 6)
                secrets.append(text);
        }
    }
    QVERIFY(secrets.size() > 100);

    const QStringList files = QDir(m_dir->path()).entryList({QStringLiteral("4rd.mdb*")});
    QVERIFY(files.contains(QStringLiteral("4rd.mdb")));
    for (const QString& name : files) {
        QFile file(m_dir->filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const QByteArray& secret : secrets)
            QVERIFY2(!bytes.contains(secret), secret.constData());
    }
}

void tst_tools_contactdb::passwdRekeysAndNamesTheEnvironmentVariable_data() {
    QTest::addColumn<QByteArray>("newPassword");
    QTest::newRow("beyond ASCII") << QByteArray("Нова парола 2");
    // The engine's raw-key syntax is an ordinary password here: the engine alone would take it
    // as a finished key and lock the file.
    QTest::newRow("raw-key form") << "x'" + QByteArray(64, 'a') + "'";
    QTest::newRow("raw-key form with salt") << "x'" + QByteArray(96, 'b') + "'";
}

void tst_tools_contactdb::passwdRekeysAndNamesTheEnvironmentVariable() {
    QFETCH(QByteArray, newPassword);
    createSample(20);
    const Run run = contactdb({QStringLiteral("passwd")}, newPassword + '\n' + newPassword + '\n');
    // No keyring answers here: the file is re-keyed and the user is told what to set.
    QVERIFY2(run.exitCode == 3, qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("DatabasePassword")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("re-keyed")), qPrintable(run.err));
    QVERIFY(!run.out.contains(QString::fromUtf8(newPassword)));
    QVERIFY(!run.err.contains(QString::fromUtf8(newPassword)));

    QVERIFY(!opens(QString::fromLatin1(kPassword)));
    QVERIFY(opens(QString::fromUtf8(newPassword)));
    const Run info = contactdb({QStringLiteral("info")}, {}, QString::fromUtf8(newPassword));
    QVERIFY2(info.exitCode == 0, qPrintable(info.err));
    QVERIFY2(info.out.contains(QStringLiteral("danni (contacts): 20 rows")), qPrintable(info.out));
}

// A file made with a password of the raw-key form opens with it, and re-keys from it.
void tst_tools_contactdb::createWithRawKeyFormPassword() {
    const QString password = QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('c')));
    const Run create = contactdb(
        {QStringLiteral("create"), QStringLiteral("--sample"), QStringLiteral("3")}, {}, password);
    QVERIFY2(create.exitCode == 0, qPrintable(create.err));
    QVERIFY(opens(password));
    const Run passwd =
        contactdb({QStringLiteral("passwd")}, "plain-secret\nplain-secret\n", password);
    QVERIFY2(passwd.exitCode == 3, qPrintable(passwd.err));
    QVERIFY(!opens(password));
    QVERIFY(opens(QStringLiteral("plain-secret")));
}

void tst_tools_contactdb::passwdOnTerminalHidesEntries_data() {
    QTest::addColumn<QByteArray>("secondEntry");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("passwordAfterwards");
    // Exit code 3: re-keyed, but no keyring answers here.
    QTest::newRow("entries match") << QByteArray("typed-secret\n") << 3 << "typed-secret";
    QTest::newRow("entries differ") << QByteArray("typed-other\n") << 1 << kPassword;
    QTest::newRow("Ctrl+C") << QByteArray("\x03") << 128 + SIGINT << kPassword;
}

void tst_tools_contactdb::passwdOnTerminalHidesEntries() {
    QFETCH(QByteArray, secondEntry);
    QFETCH(int, exitCode);
    QFETCH(QString, passwordAfterwards);
    createSample(5);
    bool echoesAfterwards = false;
    const Run run = passwdOnTerminal("typed-secret\n", secondEntry, &echoesAfterwards);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out));
    QVERIFY2(!run.out.contains(QStringLiteral("typed-")), qPrintable(run.out));
    QVERIFY(echoesAfterwards);
    QVERIFY(opens(passwordAfterwards));
}

void tst_tools_contactdb::passwdOnFullDiskChangesNothing() {
    constexpr int kContacts = 5000; // about 1 MB, which the re-key writes to the -wal once more
    SmallDisk disk(m_dir->filePath(QStringLiteral("disk")), 4096);
    if (!disk.mounted())
        QSKIP(qPrintable(disk.skipReason()));
    createSample(kContacts, disk.path());
    QFile file(databasePath(disk.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Room for the -shm, none for the rewritten pages.
    QVERIFY(disk.fill(64 * 1024));

    const Run run = contactdb({QStringLiteral("passwd")}, "secret-one\nsecret-one\n",
                              QString::fromLatin1(kPassword), disk.path());
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("database or disk is full: nothing was changed")),
             qPrintable(run.err));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
    QCOMPARE(rows(QStringLiteral("danni"), disk.path()).size(), kContacts);
}

void tst_tools_contactdb::passwdOnUnwritableFileChangesNothing_data() {
    QTest::addColumn<bool>("protect"); // else another program holds the write lock
    QTest::addColumn<QString>("message");
    QTest::newRow("write-protected file")
        << true << "the file is write-protected: nothing was changed";
    QTest::newRow("another program writing") << false << "database is locked: nothing was changed";
}

// The engine's re-key reports no failure of its own; the user must learn the real cause.
void tst_tools_contactdb::passwdOnUnwritableFileChangesNothing() {
    QFETCH(bool, protect);
    QFETCH(QString, message);
    createSample(5);
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    std::unique_ptr<WriteProtection> protection;
    store::Connection writer(QStringLiteral("writer"));
    if (protect) {
        protection = std::make_unique<WriteProtection>(databasePath());
        if (!protection->applied())
            QSKIP("the file cannot be write-protected here (chattr +i needs root and ext4)");
    } else {
        writer.open(databasePath(), QString::fromLatin1(kPassword));
        writer.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    const Run run = contactdb({QStringLiteral("passwd")}, "secret-one\nsecret-one\n");
    writer.close();
    protection.reset();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Not opened again: a run on a write-protected file may leave write-protected journal files.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
}

void tst_tools_contactdb::passwdRefuses_data() {
    QTest::addColumn<QString>("currentPassword");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    const QString right = QString::fromLatin1(kPassword);
    QTest::newRow("empty password") << right << QByteArray("\n\n") << "empty";
    QTest::newRow("entries differ") << right << QByteArray("secret-one\nsecret-two\n") << "differ";
    QTest::newRow("input ends") << right << QByteArray("secret-one\n") << "input ended";
    QTest::newRow("no input") << right << QByteArray() << "input ended";
    QTest::newRow("wrong current password")
        << QStringLiteral("not-the-key-42") << QByteArray("secret-one\nsecret-one\n")
        << "wrong password";
}

void tst_tools_contactdb::passwdRefuses() {
    QFETCH(QString, currentPassword);
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    createSample(5);
    const Run run = contactdb({QStringLiteral("passwd")}, input, currentPassword);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(opens(QString::fromLatin1(kPassword)));
    QVERIFY(!opens(QStringLiteral("secret-one")));
}

void tst_tools_contactdb::infoPrintsCountsAndIntegrity() {
    createSample(40);
    const Run run = contactdb({QStringLiteral("info")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const int loans = int(rows(QStringLiteral("zaemi")).size());
    QVERIFY2(run.out.contains(QStringLiteral("danni (contacts): 40 rows\n")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("zaemi (loans): %1 rows\n").arg(loans)),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("integrity check: ok\n")), qPrintable(run.out));
}

void tst_tools_contactdb::infoListsRows() {
    createSample(15);
    const Run run = contactdb({QStringLiteral("info"), QStringLiteral("--list")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    for (const Row& contact : rows(QStringLiteral("danni"))) {
        const QString line = QStringLiteral("\n%1 | ").arg(contact.value("id").toLongLong());
        QVERIFY2(run.out.contains(line + contact.value("ime").toString() + " | "),
                 qPrintable(run.out));
    }
}

void tst_tools_contactdb::infoReportsDamagedFile() {
    createSample(2000);
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // One flipped byte in the middle of a page in the middle of the file.
    const qint64 offset = file.size() / 2 / 1024 * 1024 + 500;
    QVERIFY(file.seek(offset));
    const char original = file.read(1).at(0);
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(QByteArray(1, char(~original))), 1);
    file.close();

    const Run run = contactdb({QStringLiteral("info")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(!run.out.contains(QStringLiteral("integrity check: ok")), qPrintable(run.out));
    QVERIFY2(run.err.startsWith(QStringLiteral("contactdb: ")), qPrintable(run.err));
}

void tst_tools_contactdb::infoNamesMissingParts_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns"); // empty: the whole table
    QTest::addColumn<QStringList>("named");
    QTest::newRow("danni without tel2")
        << "danni" << QStringList{"tel2"} << QStringList{"column tel2 of table danni"};
    QTest::newRow("zaemi without date_back")
        << "zaemi" << QStringList{"date_back"} << QStringList{"column date_back of table zaemi"};
    QTest::newRow("danni without two columns")
        << "danni" << QStringList{"rd", "status"}
        << QStringList{"column rd of table danni", "column status of table danni"};
    QTest::newRow("no zaemi") << "zaemi" << QStringList{} << QStringList{"table zaemi"};
}

void tst_tools_contactdb::infoNamesMissingParts() {
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, named);
    createSample(5);
    dropFromFile(table, columns);
    const Run run = contactdb({QStringLiteral("info")});
    QCOMPARE(run.exitCode, 1);
    for (const QString& part : named)
        QVERIFY2(run.err.contains(QStringLiteral("has no ") + part + '\n'), qPrintable(run.err));
    QCOMPARE(run.err.count(QStringLiteral("has no ")), named.size());
}

void tst_tools_contactdb::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("fileContent"); // empty: no file; "sample": a real one
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString right = QString::fromLatin1(kPassword);
    const QByteArray sample = "sample";
    const QByteArray garbage = QByteArray(4096, 'x');

    QTest::newRow("no command") << QStringList{} << QByteArray() << right << 2 << "Usage:";
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"} << QByteArray() << right << 2 << "unknown command: frobnicate";
    QTest::newRow("sample without number")
        << QStringList{"create", "--sample"} << QByteArray() << right << 2 << "--sample";
    QTest::newRow("negative sample")
        << QStringList{"create", "--sample", "-3"} << QByteArray() << right << 2 << "-3";
    QTest::newRow("sample not a number")
        << QStringList{"create", "--sample=many"} << QByteArray() << right << 2 << "many";
    QTest::newRow("unknown info option")
        << QStringList{"info", "--all"} << sample << right << 2 << "--all";
    QTest::newRow("passwd with argument")
        << QStringList{"passwd", "secret"} << sample << right << 2 << "no arguments";
    QTest::newRow("create with an empty password")
        << QStringList{"create"} << QByteArray() << QString("") << 1 << "unencrypted";
    QTest::newRow("info without file")
        << QStringList{"info"} << QByteArray() << right << 1 << "does not exist";
    QTest::newRow("passwd without file")
        << QStringList{"passwd"} << QByteArray() << right << 1 << "does not exist";
    QTest::newRow("info with wrong password")
        << QStringList{"info"} << sample << QStringLiteral("not-the-key-42") << 1
        << "wrong password";
    QTest::newRow("info on a file that is no database")
        << QStringList{"info"} << garbage << right << 1 << "not a database";
}

void tst_tools_contactdb::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, fileContent);
    QFETCH(QString, password);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    if (fileContent == "sample") {
        createSample(3);
    } else if (!fileContent.isEmpty()) {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    }
    const Run run = contactdb(arguments, {}, password);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.startsWith(QStringLiteral("contactdb: ")), qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(password.isEmpty() || !run.err.contains(password));
    if (fileContent.isEmpty())
        QVERIFY(!QFile::exists(databasePath()));
}

QTEST_GUILESS_MAIN(tst_tools_contactdb)
#include "tst_tools_contactdb.moc"
