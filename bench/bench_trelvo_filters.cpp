// Figures for the Filters window over a sample file of contacts made by contactdb: opening the
// window, then each keystroke in the search box and a month pick, measured from the key press to
// the grid painted with the new rows, and to the end of the work left for the event loop. Prints;
// asserts nothing.
//
//   bench_trelvo_filters [contacts]      (default 100000)
#include "Ufilters.h"

#include "DBTableView.h"

#include "Connection.h"
#include "DataSource.h"
#include "FormatSettings.h"
#include "FullName.h"
#include "Query.h"
#include "Schema.h"
#include "Table.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr char kPassword[] = "bench-password";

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

// The main window's part that the Filters window binds to by name.
class MainWindowPart : public QWidget {
public:
    explicit MainWindowPart(const QString& file) {
        auto* connection = new store::Connection(QStringLiteral("ADOConnection1"), this);
        connection->Open(file, QLatin1String(kPassword));
        auto* contacts =
            new store::Table(QStringLiteral("tbldanni"), connection, QStringLiteral("danni"),
                             store::schema::trelvoContactFields(), this);
        contacts->setOnCalcFields(store::calculateFullName);
        auto* source = new store::DataSource(QStringLiteral("DataSource1"), this);
        source->setDataSet(contacts);
        contacts->Open();
    }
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
// work the change left for the event loop, such as freeing the rows no longer shown ("settled").
struct Figures {
    double shown = 1e9;
    double settled = 1e9;

    void keepBest(const Figures& other) {
        shown = std::min(shown, other.shown);
        settled = std::min(settled, other.settled);
    }
};

Figures shownAfter(TfmFilters& window, PaintClock& clock, const std::function<void()>& change) {
    QElapsedTimer timer;
    timer.start();
    clock.arm(&timer);
    change();
    QCoreApplication::processEvents();
    window.repaint();
    const Figures figures{clock.paintedMs(), double(timer.nsecsElapsed()) / 1e6};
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

widgets::DBTableView* gridOf(TfmFilters& window) {
    return window.findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1"));
}

int listedRows(TfmFilters& window) {
    return gridOf(window)->model()->rowCount();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const int contacts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));

    QTemporaryDir folder;
    if (!folder.isValid() || !makeSampleFile(folder.path(), contacts))
        return 1;
    const QString file = folder.filePath(QLatin1String(store::schema::kDatabaseFileName));
    MainWindowPart mainWindow(file);
    mainWindow.resize(800, 600);
    mainWindow.show();

    QElapsedTimer openTimer;
    openTimer.start();
    auto window = std::make_unique<TfmFilters>(&mainWindow);
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    std::printf("contacts: %d\n", contacts);
    std::printf("opening the window (all contacts, names looked up): %.1f ms\n",
                double(openTimer.nsecsElapsed()) / 1e6);

    auto* search = window->findChild<QLineEdit*>(QStringLiteral("cxTextEdit1"));
    search->setFocus();
    PaintClock clock(gridOf(*window)->viewport());
    const auto measure = [&](const std::function<void()>& change) {
        return shownAfter(*window, clock, change);
    };
    // Each word is typed kRounds times; a keystroke's figure is its best round, so that other
    // work on the machine does not count.
    constexpr int kRounds = 3;
    std::vector<double> keystrokes;
    std::printf("\nsearch keystrokes, key press to grid shown / settled, best of %d:\n", kRounds);
    for (const QString& word : {QStringLiteral("ivan"), QStringLiteral("петр"),
                                QStringLiteral("088"), QStringLiteral("%_'")}) {
        std::vector<Figures> best(size_t(word.size()));
        Figures emptied;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < word.size(); ++i) {
                const QString key(word.at(i));
                best[size_t(i)].keepBest(measure([&] { typeKey(search, key); }));
            }
            while (search->text().size() > 1)
                measure([&] { typeKey(search, QString()); });
            emptied.keepBest(measure([&] { typeKey(search, QString()); }));
        }
        for (int i = 0; i < word.size(); ++i) {
            search->setText(word.left(i + 1));
            std::printf("  %-8s %8.1f / %6.1f ms  %6d rows\n", qPrintable(word.left(i + 1)),
                        best[size_t(i)].shown, best[size_t(i)].settled, listedRows(*window));
            keystrokes.push_back(best[size_t(i)].shown);
        }
        search->clear();
        std::printf("  erased   %8.1f / %6.1f ms  %6d rows (every contact with a searched field)\n",
                    emptied.shown, emptied.settled, listedRows(*window));
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf(
        "typed keystrokes: %zu, shown after median %.1f ms, slowest %.1f ms (budget < 50)\n",
        keystrokes.size(), keystrokes[keystrokes.size() / 2], keystrokes.back());

    auto* month = window->findChild<QComboBox*>(QStringLiteral("cxComboBox1"));
    for (const int index : {1, 9}) {
        const Figures figures = measure([&] { month->setCurrentIndex(index); });
        std::printf("month %s: %.1f / %.1f ms  %d rows\n", qPrintable(month->currentText()),
                    figures.shown, figures.settled, listedRows(*window));
    }
    return 0;
}
