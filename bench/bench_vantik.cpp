// Figures for Vantik over 100,000 contacts with nothing due: the run from the start to the end
// of the scan (the close delay left out), split into its parts, beside the reminder tool remind
// reading the same 100,000 birthdays in one run. Prints; asserts nothing.
//
//   bench_vantik [contacts] [path of the vantik program]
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
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr char kPassword[] = "bench-password";
constexpr int kCloseDelayMs = 2000;
constexpr int kRuns = 3;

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
    connection.Open(fileName, QLatin1String(kPassword));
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double runProcess(const QString& program, const QStringList& arguments, const QString& folder,
                  int* exitCode) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        std::printf("%s could not be started\n", qPrintable(program));
        return 0;
    }
    process.waitForFinished(-1);
    *exitCode = process.exitCode();
    return double(timer.nsecsElapsed()) / 1e6;
}

double keyDerivationMs(const QString& fileName) {
    QElapsedTimer timer;
    timer.start();
    store::Connection connection(QStringLiteral("bench"));
    connection.Open(fileName, QLatin1String(kPassword));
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

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    widgets::setApplicationTitle(QStringLiteral("Vantik"));
    const QStringList arguments = QCoreApplication::arguments();
    const int count = arguments.size() > 1 ? arguments.at(1).toInt() : 100000;
    const QString vantik = arguments.size() > 2
                               ? arguments.at(2)
                               : QCoreApplication::applicationDirPath() + "/../vantik/vantik";

    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    qputenv("DatabasePassword", kPassword);
    const std::vector<Contact> contacts = makeContacts(count);
    writeDatabase(QLatin1String(store::schema::kDatabaseFileName), contacts);
    writeReminders(QStringLiteral("birthdays.rem"), contacts);
    std::printf("%d contacts, nothing due; median of %d runs\n", count, kRuns);

    std::vector<double> remind;
    std::vector<double> program;
    std::vector<double> keys;
    std::vector<Phases> phases;
    for (int run = 0; run < kRuns; ++run) {
        int exitCode = 0;
        remind.push_back(runProcess(
            QStringLiteral("remind"),
            {QStringLiteral("-q"), QStringLiteral("-h"), QStringLiteral("birthdays.rem")},
            folder.path(), &exitCode));
        if (QFile::exists(vantik)) {
            program.push_back(runProcess(vantik, {}, folder.path(), &exitCode) - kCloseDelayMs);
            if (exitCode != 0)
                std::printf("vantik ended with %d\n", exitCode);
        }
        keys.push_back(keyDerivationMs(QLatin1String(store::schema::kDatabaseFileName)));
        phases.push_back(runWindow());
    }

    const auto medianOf = [&](double Phases::*part) {
        std::vector<double> values;
        for (const Phases& p : phases)
            values.push_back(p.*part);
        return median(values);
    };
    std::printf("remind -q -h, whole run:                 %8.1f ms\n", median(remind));
    if (!program.empty())
        std::printf("vantik program, start to end of scan:   %8.1f ms (run less %d ms delay)\n",
                    median(program), kCloseDelayMs);
    std::printf("in process, start to end of scan:       %8.1f ms\n", medianOf(&Phases::total));
    std::printf("  creating Form1 (design, pictures, open) %7.1f ms\n", medianOf(&Phases::window));
    std::printf("  opening the file alone (key, schema)  %8.1f ms\n", median(keys));
    std::printf("  show to first paint                   %8.1f ms\n",
                medianOf(&Phases::firstPaint));
    std::printf("  reading the table (activation to open)%8.1f ms\n", medianOf(&Phases::read));
    std::printf("  scan with gauge                       %8.1f ms\n", medianOf(&Phases::scan));
    return 0;
}
