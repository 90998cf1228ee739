// Every program keeps its secrets out of core dumps: started with core dumps allowed, each one,
// while it runs (Trelvo and Vantik showing a due birthday, contactdb passwd waiting for the new
// password), has a core file size limit of 0, soft and hard, and is not dumpable.

#include "DateTime.h"
#include "ProgramRun.h"
#include "TestDatabase.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kWaitMs = 20000;

// Core dumps as allowed as this user may make them. Under root the child also gives up every
// capability, since a process with capabilities reads any other's memory, dumpable or not, and
// only a prober without them can tell whether a program has made itself non-dumpable.
void allowCoreDumpsWithoutCapabilities() {
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
    if (geteuid() != 0)
        return;
    for (int capability = 0; capability <= CAP_LAST_CAP; ++capability)
        prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
}

std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& arguments,
                                       const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setChildProcessModifier(allowCoreDumpsWithoutCapabilities);
    process->start(program, arguments);
    return process;
}

// The core file size limits of a running process ("0 0"), from /proc/<pid>/limits.
QString coreLimits(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return QStringLiteral("(no limits)");
    static const QRegularExpression line(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(limits.readAll()));
    return match.hasMatch() ? match.captured(1) + ' ' + match.captured(2) : QString();
}

// The effective capabilities of a running process, from /proc/<pid>/status ("0" for none).
QString effectiveCapabilities(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("(no status)");
    static const QRegularExpression line(QStringLiteral("^CapEff:\\s+0*(\\S*)"),
                                         QRegularExpression::MultilineOption);
    const QString capabilities = line.match(QString::fromLatin1(status.readAll())).captured(1);
    return capabilities.isEmpty() ? QStringLiteral("0") : capabilities;
}

// Another process of this user, without capabilities, may read a dumpable process's memory maps
// and environment, and nothing of a non-dumpable one.
bool readableByThisUser(qint64 pid, const QProcessEnvironment& environment) {
    const std::unique_ptr<QProcess> probe = startProgram(
        QStringLiteral("head"),
        {QStringLiteral("-c1"), QStringLiteral("/proc/%1/environ").arg(pid)}, environment);
    probe->waitForFinished(kWaitMs);
    return probe->exitStatus() == QProcess::NormalExit && probe->exitCode() == 0;
}

} // namespace

class tst_tools_coredumps : public QObject {
    Q_OBJECT

private slots:
    void programHoldsNoCoreDump_data();
    void programHoldsNoCoreDump();
};

void tst_tools_coredumps::programHoldsNoCoreDump_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("trelvo") << QStringLiteral(TRELVO_PATH) << QStringList();
    QTest::newRow("vantik") << QStringLiteral(VANTIK_PATH) << QStringList();
    QTest::newRow("contactdb passwd")
        << QStringLiteral(CONTACTDB_PATH) << QStringList{QStringLiteral("passwd")};
}

void tst_tools_coredumps::programHoldsNoCoreDump() {
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    TestDatabase database;
    // A due birthday keeps Trelvo and Vantik on their alert until the test ends them.
    database.addContact(
        {{"ime", "Ana"}, {"rd", store::datetime::fromDate(QDate::currentDate().addYears(-30))}});
    QProcessEnvironment environment = isolatedEnvironment(
        database.folder() + QStringLiteral("/home"), QLatin1String(TestDatabase::kPassword));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), database.folder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const std::unique_ptr<QProcess> control =
        startProgram(QStringLiteral("sleep"), {QStringLiteral("60")}, environment);
    QVERIFY(control->waitForStarted());
    if (effectiveCapabilities(control->processId()) != QLatin1String("0"))
        QSKIP("the capabilities of a child cannot be dropped here: dumpability cannot be seen");
    if (!readableByThisUser(control->processId(), environment))
        QSKIP("this system lets no process read another's memory: dumpability cannot be seen");
    control->kill();
    control->waitForFinished();

    const std::unique_ptr<QProcess> process = startProgram(program, arguments, environment);
    QVERIFY(process->waitForStarted());
    const qint64 pid = process->processId();
    // From exec to the first line of main() the program still has the limits it was given.
    QDeadlineTimer deadline(kWaitMs);
    while (coreLimits(pid) != QLatin1String("0 0") && process->state() == QProcess::Running &&
           !deadline.hasExpired())
        process->waitForFinished(10);
    QVERIFY2(process->state() == QProcess::Running, process->readAllStandardError().constData());
    QCOMPARE(coreLimits(pid), QStringLiteral("0 0"));
    QVERIFY(!readableByThisUser(pid, environment));
    QCOMPARE(process->state(), QProcess::Running); // and so the probe found it
    process->kill();
    process->waitForFinished();
}

QTEST_GUILESS_MAIN(tst_tools_coredumps)
#include "tst_tools_coredumps.moc"
