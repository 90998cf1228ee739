// Figures for the Filters window over sample files of contacts made by contactdb, at 100,000 and
// 1,000,000 contacts: opening the window beside its floor, the main window's read of the same
// rows; then every kind of keystroke in the search box and the month box, each measured from the
// key press to the grid painted with the new rows ("shown") and to the end of the work left for
// the event loop ("settled"), beside the floor of a bare Qt Widgets program that shows one window
// and quits; and the peak memory (getrusage) after the main window's read and with the window.
// Each figure is the best of its rounds, the slowest round beside it. Prints; asserts nothing.
//
//   bench_trelvo_filters [contacts ...]      (default 100000 1000000)
#include "Ufilters.h"

#include "DBTableView.h"

#include "Connection.h"
#include "DataSource.h"
#include "FormatSettings.h"
#include "FullName.h"
#include "Schema.h"
#include "Table.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr char kPassword[] = "bench-password";
// A figure is its best round: other work on the machine only adds to it.
constexpr int kRounds = 5;

bool makeSampleFile(const QString& folder, int contacts) {
    QProcess tool;
    tool.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DatabasePassword"), QLatin1String(kPassword));
    tool.setProcessEnvironment(environment);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(QStringLiteral(CONTACTDB_PATH),
               {QStringLiteral("create"), QStringLiteral("--sample"), QString::number(contacts)});
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
        std::fprintf(stderr, "contactdb failed: %s\n", tool.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The floor: the bare window program from its start to its end, the best of kRounds runs.
double floorMs() {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        QProcess program;
        QElapsedTimer timer;
        timer.start();
        program.start(QStringLiteral(FLOOR_WINDOW_PATH), {});
        if (!program.waitForFinished(10000) || program.exitCode() != 0)
            return -1;
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The main window's part that the Filters window binds to by name, with the time its contacts'
// read took.
class MainWindowPart : public QWidget {
public:
    explicit MainWindowPart(const QString& file) {
        auto* connection = new store::Connection(QStringLiteral("ADOConnection1"), this);
        connection->open(file, QLatin1String(kPassword));
        auto* contacts = new store::Table(QStringLiteral("tbldanni"), connection,
                                          QLatin1String(store::schema::kContactsTable),
                                          store::schema::trelvoContactFields(), this);
        contacts->setOnCalcFields(store::calculateFullName);
        auto* source = new store::DataSource(QStringLiteral("DataSource1"), this);
        source->setDataSet(contacts);
        QElapsedTimer timer;
        timer.start();
        contacts->Open();
        m_readMs = double(timer.nsecsElapsed()) / 1e6;
    }

    double readMs() const { return m_readMs; }

private:
    double m_readMs = 0;
};

// Notes when the grid's rows area finishes its first paint after being armed: painting it here,
// inside the same paint event, is the only way to see the end of that paint.
class PaintClock : public QObject {
public:
    explicit PaintClock(QWidget* rowsArea) { rowsArea->installEventFilter(this); }

    void arm(const QElapsedTimer* timer) {
        m_timer = timer;
        m_paintedAt = -1;
    }
    bool painted() const { return m_paintedAt >= 0; }
    double paintedMs() const { return double(m_paintedAt) / 1e6; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_painting || !m_timer || m_paintedAt >= 0)
            return false;
        m_painting = true;
        QCoreApplication::sendEvent(watched, event);
        m_painting = false;
        m_paintedAt = m_timer->nsecsElapsed();
        return true;
    }

private:
    const QElapsedTimer* m_timer = nullptr;
    qint64 m_paintedAt = -1;
    bool m_painting = false;
};

// From the change to the grid first painted with its new rows ("shown"), and to the end of the
// work the change left for the event loop ("settled"); the best of the rounds kept, and the
// slowest round's shown time.
struct Figures {
    double shown = 1e9;
    double settled = 1e9;
    int rows = 0;
    double slowest = 0;

    void keepBest(const Figures& other) {
        shown = std::min(shown, other.shown);
        settled = std::min(settled, other.settled);
        slowest = std::max({slowest, other.shown, other.slowest});
        rows = other.rows;
    }
};

widgets::DBTableView* gridOf(TfmFilters& window) {
    return window.findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1"));
}

Figures shownAfter(TfmFilters& window, PaintClock& clock, const std::function<void()>& change) {
    QElapsedTimer timer;
    timer.start();
    clock.arm(&timer);
    change();
    QCoreApplication::processEvents();
    window.repaint();
    const double settled = double(timer.nsecsElapsed()) / 1e6;
    // A grid empty before and after paints nothing: its rows show once the work is done.
    const double shown = clock.painted() ? clock.paintedMs() : settled;
    const Figures figures{shown, settled, gridOf(window)->model()->rowCount(), shown};
    clock.arm(nullptr);
    return figures;
}

void typeKey(QWidget* edit, const QString& text) {
    const int key = text.isEmpty() ? int(Qt::Key_Backspace) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
}

void printAgainstFloor(const QString& label, const Figures& figures, double floor) {
    std::printf("  %s %7.1f / %7.1f ms (slowest %7.1f)  %7d rows   floor %7.1f ms   ratio %5.2f\n",
                qPrintable(label.leftJustified(34)), figures.shown, figures.settled,
                figures.slowest, figures.rows, floor, figures.shown / floor);
}

// Opening the window over the main window, to its first paint with every contact listed.
Figures openWindow(MainWindowPart& mainWindow) {
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<TfmFilters>(&mainWindow);
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    const double shown = double(timer.nsecsElapsed()) / 1e6;
    return {shown, shown, gridOf(*window)->model()->rowCount(), shown};
}

// Every keystroke typing each word, then erasing it key by key; the slowest of each kind.
void benchSearchBox(TfmFilters& window, PaintClock& clock, double floor) {
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("cxTextEdit1"));
    search->setFocus();
    std::map<QString, Figures> slowest;
    const auto noteSlowest = [&](const QString& kind, const Figures& figures) {
        Figures& kept = slowest.try_emplace(kind, Figures{0, 0, 0, 0}).first->second;
        if (figures.shown > kept.shown)
            kept = figures;
    };
    std::printf(" search box, key press to grid shown / settled, best of %d rounds:\n", kRounds);
    for (const QString& word : {QStringLiteral("ivan"), QStringLiteral("петр"),
                                QStringLiteral("088"), QStringLiteral("%_'")}) {
        const int keys = int(word.size());
        // Typed: keys 0 .. n-1; erased: keys n .. 2n-1, the last emptying the box.
        std::vector<Figures> best(size_t(2 * keys));
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < keys; ++i) {
                const QString key(word.at(i));
                best[size_t(i)].keepBest(shownAfter(window, clock, [&] { typeKey(search, key); }));
            }
            for (int i = 0; i < keys; ++i) {
                best[size_t(keys + i)].keepBest(shownAfter(
                    window, clock, [&] { typeKey(search, QString()); }));
            }
        }
        for (int i = 0; i < keys; ++i) {
            const QString kind =
                i == 0 ? QStringLiteral("first character") : QStringLiteral("extending");
            printAgainstFloor(QStringLiteral("%1 \"%2\"").arg(kind, word.left(i + 1)),
                              best[size_t(i)], floor);
            noteSlowest(kind, best[size_t(i)]);
        }
        for (int i = 0; i < keys; ++i) {
            const bool erased = i == keys - 1;
            const QString kind =
                erased ? QStringLiteral("erased box") : QStringLiteral("shortening");
            const QString label =
                erased ? kind : QStringLiteral("%1 to \"%2\"").arg(kind, word.left(keys - 1 - i));
            printAgainstFloor(label, best[size_t(keys + i)], floor);
            noteSlowest(kind, best[size_t(keys + i)]);
        }
    }
    std::printf(" slowest of each kind:\n");
    for (const auto& [kind, figures] : slowest)
        printAgainstFloor(kind, figures, floor);
}

// Month picks and keystrokes typing "1" then "0" (January, then October) into the month box.
void benchMonthBox(TfmFilters& window, PaintClock& clock, double floor) {
    auto* month = window.findChild<QComboBox*>(QStringLiteral("cxComboBox1"));
    std::printf(" month box, best of %d rounds:\n", kRounds);
    Figures picks[2];
    Figures typed[2];
    for (int round = 0; round < kRounds; ++round) {
        for (const int index : {1, 9}) {
            picks[index == 9].keepBest(shownAfter(
                window, clock, [&] { month->setCurrentIndex(index); }));
        }
        month->lineEdit()->clear();
        month->lineEdit()->setFocus();
        for (int i = 0; i < 2; ++i) {
            const QString key = QStringLiteral("10").mid(i, 1);
            typed[i].keepBest(shownAfter(window, clock, [&] { typeKey(month->lineEdit(), key); }));
        }
    }
    printAgainstFloor(QStringLiteral("month 2 picked"), picks[0], floor);
    printAgainstFloor(QStringLiteral("month 10 picked"), picks[1], floor);
    printAgainstFloor(QStringLiteral("month typed \"1\""), typed[0], floor);
    printAgainstFloor(QStringLiteral("month typed \"10\""), typed[1], floor);
}

// The process's resident memory now (/proc/self/status), and its peak so far (getrusage): each
// size of file runs after the smaller ones, so its peak is its own.
double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

double peakMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// The main window's read of the contacts, the best of kRounds; the window of the last is kept.
std::unique_ptr<MainWindowPart> readMainWindow(const QString& file, double* bestMs) {
    std::unique_ptr<MainWindowPart> mainWindow;
    *bestMs = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        mainWindow.reset();
        mainWindow = std::make_unique<MainWindowPart>(file);
        *bestMs = std::min(*bestMs, mainWindow->readMs());
    }
    return mainWindow;
}

void benchContacts(int contacts, double floor) {
    QTemporaryDir folder;
    if (!folder.isValid() || !makeSampleFile(folder.path(), contacts))
        return;
    const QString file = folder.filePath(QLatin1String(store::schema::kDatabaseFileName));
    double mainReadMs = 0;
    const std::unique_ptr<MainWindowPart> mainWindowPart = readMainWindow(file, &mainReadMs);
    MainWindowPart& mainWindow = *mainWindowPart;
    mainWindow.resize(800, 600);
    mainWindow.show();
    QCoreApplication::processEvents();

    std::printf("\n%d contacts\n", contacts);
    const double mainWindowMb = residentMb();
    const double mainWindowPeakMb = peakMb();
    Figures opening;
    for (int round = 0; round < kRounds; ++round)
        opening.keepBest(openWindow(mainWindow));
    std::printf(" opening, to the first paint of every contact, beside the main window's read:\n");
    printAgainstFloor(QStringLiteral("opening the window"), opening, mainReadMs);

    auto window = std::make_unique<TfmFilters>(&mainWindow);
    window->show();
    QCoreApplication::processEvents();
    PaintClock clock(gridOf(*window)->viewport());
    benchSearchBox(*window, clock, floor);
    benchMonthBox(*window, clock, floor);
    QCoreApplication::processEvents();
    std::printf(" memory: after the main window's read %.1f MB resident, peak %.1f MB; with the "
                "Filters window after the keystrokes %.1f MB resident, peak %.1f MB\n",
                mainWindowMb, mainWindowPeakMb, residentMb(), peakMb());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    QList<int> counts;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        counts << argument.toInt();
    if (counts.isEmpty())
        counts = {100000, 1000000};

    const double floor = floorMs();
    if (floor <= 0) {
        std::fprintf(stderr, "the floor window did not run\n");
        return 1;
    }
    std::printf("floor: a Qt Widgets program showing one window, then quitting: %.1f ms\n", floor);
    for (const int contacts : counts)
        benchContacts(contacts, floor);
    return 0;
}
