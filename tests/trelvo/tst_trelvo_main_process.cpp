#include "TestDatabase.h"

#include "SingleInstance.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

// The real program, started as a separate process: one running copy per program file name.
class TestTrelvoMainProcess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void secondCopyAsksTheFirstToActivateAndEnds();
    void secondCopyOfTheRealProgramEnds();
    void lockOfADeadCopyIsRecovered();
    void copyUnderAnotherNameRunsAlongside();

private:
    std::unique_ptr<QProcess> startProgram(const QString& program, const QString& folder) const;
    static qint64 lockHolder(const QString& programName);

    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

void TestTrelvoMainProcess::initTestCase() {
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(QFile::exists(QStringLiteral(TRELVO_PROGRAM)));
}

void TestTrelvoMainProcess::cleanup() {
    for (auto& process : m_running) {
        process->kill();
        process->waitForFinished();
    }
    m_running.clear();
}

std::unique_ptr<QProcess> TestTrelvoMainProcess::startProgram(const QString& program,
                                                              const QString& folder) const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("DatabasePassword"), QLatin1String(TestDatabase::kPassword));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(program, {});
    return process;
}

// The process id written into a program's lock file, 0 when none holds it.
qint64 TestTrelvoMainProcess::lockHolder(const QString& programName) {
    QLockFile lock(widgets::SingleInstance(programName).lockFilePath());
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application) ? pid : 0;
}

void TestTrelvoMainProcess::secondCopyAsksTheFirstToActivateAndEnds() {
    // This test process holds Trelvo's place; the program started now is the second copy. Its
    // folder has no database, so it would stop at the start-up error box had it gone on.
    widgets::SingleInstance first(QStringLiteral("trelvo"));
    QVERIFY(first.start());
    QSignalSpy activated(&first, &widgets::SingleInstance::activateRequested);
    QTemporaryDir empty;
    auto second = startProgram(QStringLiteral(TRELVO_PROGRAM), empty.path());
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(activated.count(), 1);
}

void TestTrelvoMainProcess::secondCopyOfTheRealProgramEnds() {
    TestDatabase db;
    db.addContact({{"ime", "Ana"}});
    m_running.push_back(startProgram(QStringLiteral(TRELVO_PROGRAM), db.folder()));
    const qint64 firstPid = m_running.back()->processId();
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(QStringLiteral("trelvo")), firstPid, 30000);

    auto second = startProgram(QStringLiteral(TRELVO_PROGRAM), db.folder());
    QVERIFY(second->waitForFinished(30000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(m_running.back()->state(), QProcess::Running);
    QCOMPARE(lockHolder(QStringLiteral("trelvo")), firstPid);
}

void TestTrelvoMainProcess::lockOfADeadCopyIsRecovered() {
    TestDatabase db;
    auto crashed = startProgram(QStringLiteral(TRELVO_PROGRAM), db.folder());
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(QStringLiteral("trelvo")), crashed->processId(), 30000);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    QVERIFY(crashed->waitForFinished());
    QVERIFY(QFile::exists(widgets::SingleInstance(QStringLiteral("trelvo")).lockFilePath()));

    m_running.push_back(startProgram(QStringLiteral(TRELVO_PROGRAM), db.folder()));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(QStringLiteral("trelvo")), m_running.back()->processId(),
                              30000);
    QCOMPARE(m_running.back()->state(), QProcess::Running);
}

void TestTrelvoMainProcess::copyUnderAnotherNameRunsAlongside() {
    TestDatabase db;
    m_running.push_back(startProgram(QStringLiteral(TRELVO_PROGRAM), db.folder()));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(QStringLiteral("trelvo")), m_running.back()->processId(),
                              30000);
    const QString renamed = QDir(db.folder()).filePath(QStringLiteral("trelvo2"));
    QVERIFY(QFile::copy(QStringLiteral(TRELVO_PROGRAM), renamed));
    m_running.push_back(startProgram(renamed, db.folder()));
    QTRY_COMPARE_WITH_TIMEOUT(lockHolder(QStringLiteral("trelvo2")), m_running.back()->processId(),
                              30000);
    QCOMPARE(m_running.front()->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestTrelvoMainProcess)
#include "tst_trelvo_main_process.moc"
