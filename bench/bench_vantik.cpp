// Figures for Vantik over 1,000 and 100,000 contacts with nothing due: the program from its
// exec to the end of the scan (the idle of its close delay found in /proc) and its peak memory,
// beside its floor,
// a bare Qt Widgets window plus the sqlcipher shell counting the contacts, and the reminder tool
// remind reading the same birthdays for scale; then the window in this process, by parts.
// Prints; asserts nothing.
//
//   bench_vantik [contacts ...]      (default 1000 100000)
#include "MessageBoxes.h"
#include "Connection.h"
#include "DataSet.h"
#include "DateTime.h"
#include "Schema.h"
#include "UVantik.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr char kPassword[] = "bench-password";
// The best of several runs: other work on the machine only ever adds to a figure.
constexpr int kRuns = 7;
constexpr char kTimeProgram[] = "/usr/bin/time";

struct Contact {
    QString first;
    QString second;
    QString last;
    QDate birthday;
};

// Birthdays 10 to 349 days from today, so that none falls in the next three days; events in 2001.
std::vector<Contact> makeContacts(int count) {
    const QDate today = QDate::currentDate();
    std::vector<Contact> contacts;
    contacts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QDate day = today.addDays(10 + i % 340);
        const int year = 1940 + i % 60;
        const int dayOfMonth =
            QDate::isLeapYear(year) || day.month() != 2 ? day.day() : std::min(day.day(), 28);
        contacts.push_back({QStringLiteral("Name%1").arg(i), QStringLiteral("Middle"),
                            QStringLiteral("Family%1").arg(i % 977),
                            QDate(year, day.month(), dayOfMonth)});
    }
    return contacts;
}

void writeDatabase(const QString& fileName, const std::vector<Contact>& contacts) {
    store::schema::createDatabase(fileName, QLatin1String(kPassword));
    store::Connection connection(QStringLiteral("bench"));
    connection.open(fileName, QLatin1String(kPassword));
    connection.execute(QStringLiteral("BEGIN"));
    const double pastEvent = store::datetime::fromDate(QDate(2001, 6, 15));
    for (const Contact& contact : contacts) {
        connection.execute(QStringLiteral("INSERT INTO danni (ime, prezime, familia, rd, timer1, "
                                          "ts1) VALUES (?, ?, ?, ?, ?, ?)"),
                           {contact.first, contact.second, contact.last,
                            store::datetime::fromDate(contact.birthday), pastEvent,
                            QStringLiteral("Anniversary")});
    }
    connection.execute(QStringLiteral("COMMIT"));
}

void writeReminders(const QString& fileName, const std::vector<Contact>& contacts) {
    QFile file(fileName);
    file.open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream out(&file);
    for (const Contact& contact : contacts) {
        out << "REM " << contact.birthday.day() << ' '
            << QLocale::c().monthName(contact.birthday.month(), QLocale::ShortFormat) << " +2 MSG "
            << contact.first << ' ' << contact.second << ' ' << contact.last << " %b\n";
    }
}

double best(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

struct ChildRun {
    double ms = 0;
    double busyMs = 0; // from the spawn until the program last ran before a long idle
    double peakMb = 0;
    int exitCode = -1;
};

// The processor time a process has had so far, in nanoseconds; -1 once it is gone.
qint64 cpuNanoseconds(pid_t pid) {
    QFile schedstat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').value(0).toLongLong();
}

pid_t childOf(pid_t pid) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(children.readAll().trimmed().split(' ').value(0).toInt());
}

// Vantik idles for its close delay once the scan has ended: the moment it last ran before that
// idle is the end of the scan, without the delay and the tear-down after it.
double busyUntilIdle(pid_t timeProgram, const QElapsedTimer& sinceSpawn) {
    constexpr qint64 kIdleNs = 500'000'000;
    pid_t program = 0;
    while (program == 0 && sinceSpawn.nsecsElapsed() < 5 * kIdleNs)
        program = childOf(timeProgram);
    if (program == 0)
        return -1; // no /proc/<pid>/task/<pid>/children on this kernel
    qint64 lastCpu = -1;
    qint64 lastChange = sinceSpawn.nsecsElapsed();
    while (sinceSpawn.nsecsElapsed() - lastChange < kIdleNs) {
        const qint64 cpu = cpuNanoseconds(program);
        if (cpu < 0)
            break;
        if (cpu != lastCpu) {
            lastCpu = cpu;
            lastChange = sinceSpawn.nsecsElapsed();
        }
        usleep(100);
    }
    return double(lastChange) / 1e6;
}

// Runs a program in the current folder with its output dropped, from the spawn to its end,
// through /usr/bin/time for its peak resident memory. A child of this process would report this
// process's own peak as its start, so only the small time program stands between.
ChildRun runChild(const QStringList& command, bool watchIdle = false) {
    const QString peakFile = QStringLiteral("peak-memory.txt");
    QStringList line = {QLatin1String(kTimeProgram), QStringLiteral("-f"), QStringLiteral("%M"),
                        QStringLiteral("-o"), peakFile};
    line += command;
    std::vector<QByteArray> bytes;
    for (const QString& part : line)
        bytes.push_back(part.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& part : bytes)
        argv.push_back(part.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    if (watchIdle)
        run.busyMs = busyUntilIdle(pid, timer);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return run;
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    QFile peak(peakFile);
    if (peak.open(QIODevice::ReadOnly)) {
        // The last line: time writes a note about a failed command before it.
        const QList<QByteArray> lines = peak.readAll().trimmed().split('\n');
        run.peakMb = lines.last().toDouble() / 1024.0;
    }
    return run;
}

// The best time and the largest peak memory of several runs; no figure when a run failed.
struct Measure {
    double ms = 0;
    double peakMb = 0;
    bool ok = false;
};

// A program with a close delay is measured to the idle before it; any other to its end.
Measure measureChild(const QStringList& command, bool untilIdle = false) {
    std::vector<double> times;
    Measure measure;
    for (int run = 0; run < kRuns; ++run) {
        const ChildRun child = runChild(command, untilIdle);
        if (child.exitCode != 0) {
            std::printf("%s ended with %d\n", qPrintable(command.first()), child.exitCode);
            return measure;
        }
        if (untilIdle && child.busyMs < 0) {
            std::printf("%s could not be followed in /proc\n", qPrintable(command.first()));
            return measure;
        }
        times.push_back(untilIdle ? child.busyMs : child.ms);
        measure.peakMb = std::max(measure.peakMb, child.peakMb);
    }
    measure.ms = best(times);
    measure.ok = true;
    return measure;
}

double keyDerivationMs(const QString& fileName) {
    QElapsedTimer timer;
    timer.start();
    store::Connection connection(QStringLiteral("bench"));
    connection.open(fileName, QLatin1String(kPassword));
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Phases {
    double window = 0;     // creating Form1: loading the design, the pictures, opening the file
    double firstPaint = 0; // from show() to the window's first paint
    double read = 0;       // from the activation to the table being open (all rows read)
    double scan = 0;       // from the table being open to the end of the scan
    double total = 0;      // from the start to the end of the scan
};

// Records when the window first paints and when it is first activated.
class Moments : public QObject {
public:
    explicit Moments(const QElapsedTimer& clock)
        : m_clock(clock) {}
    double firstPaint = -1;
    double activated = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && firstPaint < 0)
            firstPaint = double(m_clock.nsecsElapsed()) / 1e6;
        if (event->type() == QEvent::WindowActivate && activated < 0)
            activated = double(m_clock.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    const QElapsedTimer& m_clock;
};

Phases runWindow() {
    QElapsedTimer clock;
    clock.start();
    TForm1 window;
    const double created = double(clock.nsecsElapsed()) / 1e6;
    Moments moments(clock);
    window.installEventFilter(&moments);
    auto* contacts = window.findChild<store::DataSet*>(QStringLiteral("tbldanni"));
    double opened = -1;
    QObject::connect(contacts, &store::DataSet::stateChanged, [&](store::DataSetState state) {
        if (state == store::DataSetState::Browse && opened < 0)
            opened = double(clock.nsecsElapsed()) / 1e6;
    });
    auto* closeTimer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    window.show();
    window.activateWindow();
    while (!closeTimer->isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double scanned = double(clock.nsecsElapsed()) / 1e6;
    return {created, moments.firstPaint - created, opened - moments.activated, scanned - opened,
            scanned};
}

void printFigure(const char* label, double ms) {
    std::printf("  %-44s %8.1f ms\n", label, ms);
}

void printAgainstFloor(const char* label, double ms, double floorMs) {
    std::printf("  %-44s %8.1f ms   floor %7.1f ms   ratio %5.2f\n", label, ms, floorMs,
                ms / floorMs);
}

// One size: the floor and Vantik as programs, then Vantik's window in this process, by parts.
void benchContacts(int count, const QString& folderPath) {
    const QString folder = QDir(folderPath).filePath(QString::number(count));
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const std::vector<Contact> contacts = makeContacts(count);
    writeDatabase(QLatin1String(store::schema::kDatabaseFileName), contacts);
    writeReminders(QStringLiteral("birthdays.rem"), contacts);
    std::printf("\n%d contacts, nothing due; best of %d runs\n", count, kRuns);

    const Measure window = measureChild({QStringLiteral(FLOOR_WINDOW_PATH)});
    const Measure shell =
        measureChild({QStringLiteral("sqlcipher"), QLatin1String(store::schema::kDatabaseFileName),
                      QStringLiteral("PRAGMA key='%1'; PRAGMA cipher_compatibility = 3; "
                                     "SELECT count(*) FROM danni;")
                          .arg(kPassword)});
    const Measure program = measureChild({QStringLiteral(VANTIK_PATH)}, true);
    const Measure remind = measureChild({QStringLiteral("remind"), QStringLiteral("-q"),
                                         QStringLiteral("-h"), QStringLiteral("birthdays.rem")});
    const double floorMs = window.ms + shell.ms;
    if (window.ok)
        printFigure("floor: Qt Widgets window shown, then quit", window.ms);
    if (shell.ok)
        printFigure("floor: sqlcipher shell, key and count(*)", shell.ms);
    if (window.ok && shell.ok)
        printFigure("Vantik's floor, their sum", floorMs);
    if (program.ok && window.ok && shell.ok)
        printAgainstFloor("vantik, exec to end of scan", program.ms, floorMs);
    if (remind.ok)
        printFigure("remind -q -h over the same birthdays, for scale", remind.ms);
    if (program.ok)
        std::printf("  %-44s %8.1f MB   (floor window %.1f MB, shell %.1f MB)\n",
                    "peak memory of vantik", program.peakMb, window.peakMb, shell.peakMb);

    std::vector<double> keys;
    std::vector<Phases> phases;
    for (int run = 0; run < kRuns; ++run) {
        keys.push_back(keyDerivationMs(QLatin1String(store::schema::kDatabaseFileName)));
        phases.push_back(runWindow());
    }
    const auto bestOf = [&](double Phases::*part) {
        std::vector<double> values;
        for (const Phases& p : phases)
            values.push_back(p.*part);
        return best(values);
    };
    printFigure("in this process, window to end of scan", bestOf(&Phases::total));
    printFigure("  creating Form1 (design, pictures, open)", bestOf(&Phases::window));
    printFigure("  opening the file alone (key, schema)", best(keys));
    printFigure("  show to first paint", bestOf(&Phases::firstPaint));
    printFigure("  opening the table (activation to open)", bestOf(&Phases::read));
    printFigure("  scan with gauge", bestOf(&Phases::scan));
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Vantik"));
    QList<int> counts;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        counts << argument.toInt();
    if (counts.isEmpty())
        counts = {1000, 100000};

    if (!QFile::exists(QLatin1String(kTimeProgram))) {
        std::printf("%s is missing (Debian package time)\n", kTimeProgram);
        return 1;
    }
    QTemporaryDir folder;
    qputenv("DatabasePassword", kPassword);
    // A private runtime folder, as a desktop session gives, keeps Qt's warning off the output.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    for (int count : counts)
        benchContacts(count, folder.path());
    QDir::setCurrent(QDir::tempPath());
    return 0;
}
