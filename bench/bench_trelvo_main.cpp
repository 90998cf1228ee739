// Figures for Trelvo's main window over 100,000 contacts and 100,000 loans with nothing due:
// the start to the first painted window beside the store's own open of both tables, a full
// "Check events" scan with the progress bar beside the bare store scan, and a contact selection
// (data change plus click, each recounting the loans), and the peak memory of the starts. Prints;
// asserts nothing.
//
//   bench_trelvo_main [contacts] [loans]
#include "UStartup.h"
#include "Utrelvo.h"

#include "DBTableView.h"

#include "Clock.h"
#include "Connection.h"
#include "DataSet.h"
#include "DateTime.h"
#include "EventScan.h"
#include "FullName.h"
#include "Schema.h"
#include "Table.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr char kPassword[] = "bench-password";
constexpr int kRuns = 5;
constexpr int kSelections = 200;

// Birthdays 10 to 349 days from today and events in 2001, so that no alert is due.
void writeDatabase(const QString& fileName, int contacts, int loans) {
    store::schema::createDatabase(fileName, QLatin1String(kPassword));
    store::Connection connection(QStringLiteral("bench"));
    connection.open(fileName, QLatin1String(kPassword));
    connection.execute(QStringLiteral("BEGIN"));
    const QDate today = QDate::currentDate();
    const double pastEvent = store::datetime::fromDate(QDate(2001, 6, 15));
    for (int i = 0; i < contacts; ++i) {
        const QDate day = today.addDays(10 + i % 340);
        const QDate birthday(1940 + 4 * (i % 15), day.month(), day.day());
        connection.execute(
            QStringLiteral("INSERT INTO danni (ime, prezime, familia, rd, adres, tel, timer1, ts1) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("Name%1").arg(i), QStringLiteral("Middle"),
             QStringLiteral("Family%1").arg(i % 977), store::datetime::fromDate(birthday),
             QStringLiteral("Street %1\nTown").arg(i), QStringLiteral("555-%1").arg(i), pastEvent,
             QStringLiteral("Anniversary")});
    }
    for (int i = 0; i < loans; ++i) {
        connection.execute(
            QStringLiteral("INSERT INTO zaemi (what, date_zaem, client_ID) VALUES "
                           "(?, ?, ?)"),
            {QStringLiteral("Thing %1").arg(i), pastEvent, 1 + (i * 7919) % qMax(1, contacts)});
    }
    connection.execute(QStringLiteral("COMMIT"));
}

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The store alone: the connection, the contacts with their Full names, the loans.
double storeOpenMs() {
    QElapsedTimer timer;
    timer.start();
    store::Connection connection(QStringLiteral("ADOConnection1"));
    connection.open(QLatin1String(store::schema::kDatabaseFileName), QLatin1String(kPassword));
    store::Table contacts(QStringLiteral("tbldanni"), &connection,
                          QLatin1String(store::schema::kContactsTable),
                          store::schema::trelvoContactFields());
    contacts.setOnCalcFields(&store::calculateFullName);
    contacts.Open();
    store::Table loans(QStringLiteral("tblzaemi"), &connection,
                       QLatin1String(store::schema::kLoansTable), store::schema::loanColumns());
    loans.Open();
    return elapsedMs(timer);
}

double bareScanMs() {
    store::Connection connection(QStringLiteral("ADOConnection1"));
    connection.open(QLatin1String(store::schema::kDatabaseFileName), QLatin1String(kPassword));
    store::Table contacts(QStringLiteral("tbldanni"), &connection,
                          QLatin1String(store::schema::kContactsTable),
                          store::schema::trelvoContactFields());
    contacts.setOnCalcFields(&store::calculateFullName);
    contacts.Open();
    int alerts = 0;
    QElapsedTimer timer;
    timer.start();
    store::runEventScan(contacts,
                        {[](int) {}, [] {},
                         [] {
                         }},
                        store::Clock::system(), [&alerts](const QString&) { ++alerts; });
    return elapsedMs(timer);
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

struct StartFigures {
    double created = 0;
    double painted = 0;
    double scanned = 0;
};

StartFigures startToPaintedMs() {
    StartFigures figures;
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<TFtrelvo> window = trelvo::createMainWindow();
    figures.created = elapsedMs(timer);
    auto* grid = window->findChild<QAbstractItemView*>(QStringLiteral("cxGrid1DBTableView1"));
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    window->show();
    while (counter.paints == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    figures.painted = elapsedMs(timer);
    auto* bar = window->findChild<QWidget*>(QStringLiteral("ProgressBar1"));
    while (bar->property("value").toInt() != window->tbldanni->RecordCount() || window->busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    figures.scanned = elapsedMs(timer);
    return figures;
}

void click(QWidget* viewport, const QPoint& at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int contacts = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int loans = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 100000;

    QTemporaryDir folder;
    qputenv("DatabasePassword", kPassword);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    QDir::setCurrent(folder.path());
    writeDatabase(QLatin1String(store::schema::kDatabaseFileName), contacts, loans);
    std::printf("Trelvo main window, %d contacts, %d loans, nothing due\n", contacts, loans);

    const long peakBefore = peakKilobytes();
    std::vector<double> opens;
    std::vector<double> created;
    std::vector<double> painted;
    std::vector<double> scanned;
    for (int run = 0; run < kRuns; ++run) {
        opens.push_back(storeOpenMs());
        const StartFigures start = startToPaintedMs();
        created.push_back(start.created);
        painted.push_back(start.painted);
        scanned.push_back(start.scanned);
    }
    std::printf("store open of both tables          %9.1f ms\n", median(opens));
    std::printf("start to first painted window      %9.1f ms  (%.2f x the store's open)\n",
                median(painted), median(painted) / median(opens));
    std::printf("  of which the window's creation   %9.1f ms\n", median(created));
    std::printf("start to end of the first scan     %9.1f ms\n", median(scanned));
    const long peak = peakKilobytes();
    std::printf("peak memory after the starts       %9.1f MB  (%.0f bytes per contact above the "
                "%.1f MB before)\n",
                double(peak) / 1024.0, double(peak - peakBefore) * 1024.0 / std::max(1, contacts),
                double(peakBefore) / 1024.0);

    const std::unique_ptr<TFtrelvo> window = trelvo::createMainWindow();
    window->show();
    while (!window->isActiveWindow() || window->busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();

    std::vector<double> bare;
    std::vector<double> checks;
    for (int run = 0; run < kRuns; ++run) {
        bare.push_back(bareScanMs());
        QElapsedTimer timer;
        timer.start();
        window->Action3Execute();
        checks.push_back(elapsedMs(timer));
        QCoreApplication::processEvents();
    }
    std::printf("bare store scan                    %9.1f ms\n", median(bare));
    std::printf("\"Check events\" with progress bar   %9.1f ms  (%.2f x the bare scan)\n",
                median(checks), median(checks) / median(bare));

    auto* bar = window->findChild<QWidget*>(QStringLiteral("ProgressBar1"));
    QElapsedTimer repaints;
    repaints.start();
    for (int i = 0; i < 100; ++i)
        bar->repaint();
    std::printf("  100 repaints of the progress bar %9.1f ms\n", elapsedMs(repaints));

    auto* grid = window->findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    grid->scrollToTop();
    QCoreApplication::processEvents();
    const int visibleRows = std::max(2, grid->viewport()->height() / grid->rowHeight(0) - 1);
    std::vector<double> selections;
    for (int i = 0; i < kSelections; ++i) {
        const QRect cell = grid->visualRect(grid->model()->index(i % visibleRows, 1));
        QElapsedTimer timer;
        timer.start();
        click(grid->viewport(), cell.center());
        selections.push_back(elapsedMs(timer));
        QCoreApplication::processEvents();
    }
    std::printf("contact selection (move + click)   %9.2f ms median, %.2f ms worst of %d\n",
                median(selections), *std::max_element(selections.begin(), selections.end()),
                kSelections);
    std::vector<double> filters;
    for (int i = 0; i < kSelections; ++i) {
        QElapsedTimer timer;
        timer.start();
        window->tblzaemi->setFilter(QStringLiteral("client_ID=%1").arg(1 + i));
        window->tblzaemi->setFiltered(true);
        window->tblzaemi->setFiltered(false);
        filters.push_back(elapsedMs(timer));
    }
    std::printf("  the store's loans filter on + off %8.2f ms median (a selection does it twice)\n",
                median(filters));
    std::printf("  (last: %s loans of the contact, %s in all)\n",
                qPrintable(window->Label2->text()), qPrintable(window->Label4->text()));
    return 0;
}
