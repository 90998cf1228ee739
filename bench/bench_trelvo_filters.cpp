// Figures for the Filters window over a sample file of contacts made by contactdb: opening the
// window, then each keystroke in the search box and a month pick, measured from the key press to
// the grid painted with the new rows. Prints; asserts nothing.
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
        QList<store::FieldDef> fields = store::schema::contactColumns();
        fields << store::schema::fullNameField(store::schema::kTrelvoFullNameSize);
        auto* contacts = new store::Table(QStringLiteral("tbldanni"), connection,
                                          QStringLiteral("danni"), fields, this);
        contacts->setOnCalcFields(store::calculateFullName);
        auto* source = new store::DataSource(QStringLiteral("DataSource1"), this);
        source->setDataSet(contacts);
        contacts->Open();
    }
};

// From the change to the grid painted with its new rows.
double shownAfter(TfmFilters& window, const std::function<void()>& change) {
    QElapsedTimer timer;
    timer.start();
    change();
    QCoreApplication::processEvents();
    window.repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void typeKey(QWidget* edit, const QString& text) {
    const int key = text.isEmpty() ? int(Qt::Key_Backspace) : int(Qt::Key_unknown);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
}

int listedRows(TfmFilters& window) {
    return window.findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1"))
        ->model()
        ->rowCount();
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
    // Each word is typed kRounds times; a keystroke's figure is its best round, so that other
    // work on the machine does not count.
    constexpr int kRounds = 3;
    std::vector<double> keystrokes;
    std::printf("\nsearch keystrokes, key press to grid shown, best of %d:\n", kRounds);
    for (const QString& word : {QStringLiteral("ivan"), QStringLiteral("петр"),
                                QStringLiteral("088"), QStringLiteral("%_'")}) {
        std::vector<double> best(size_t(word.size()), 1e9);
        double emptied = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < word.size(); ++i) {
                const QString key(word.at(i));
                best[size_t(i)] =
                    std::min(best[size_t(i)], shownAfter(*window, [&] { typeKey(search, key); }));
            }
            while (search->text().size() > 1)
                shownAfter(*window, [&] { typeKey(search, QString()); });
            emptied = std::min(emptied, shownAfter(*window, [&] { typeKey(search, QString()); }));
        }
        for (int i = 0; i < word.size(); ++i) {
            search->setText(word.left(i + 1));
            std::printf("  %-8s %8.1f ms  %6d rows\n", qPrintable(word.left(i + 1)),
                        best[size_t(i)], listedRows(*window));
        }
        search->clear();
        std::printf("  erased   %8.1f ms  %6d rows (every contact with a searched field)\n",
                    emptied, listedRows(*window));
        keystrokes.insert(keystrokes.end(), best.begin(), best.end());
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf("typed keystrokes: %zu, median %.1f ms, slowest %.1f ms (budget < 50)\n",
                keystrokes.size(), keystrokes[keystrokes.size() / 2], keystrokes.back());

    auto* month = window->findChild<QComboBox*>(QStringLiteral("cxComboBox1"));
    for (const int index : {1, 9}) {
        const double ms = shownAfter(*window, [&] { month->setCurrentIndex(index); });
        std::printf("month %s: %.1f ms  %d rows\n", qPrintable(month->currentText()), ms,
                    listedRows(*window));
    }
    return 0;
}
