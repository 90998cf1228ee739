#include "UAbout.h"
#include "ULoans.h"
#include "UNewPerson.h"
#include "UStartup.h"
#include "Ufilters.h"
#include "Utrelvo.h"

#include "Component.h"
#include "FakeMessageBoxes.h"
#include "LayoutRules.h"
#include "MessageBoxes.h"
#include "ManualClock.h"
#include "ModalDriver.h"
#include "StartedMainWindow.h"
#include "TestDatabase.h"
#include "WindowActivation.h"

#include "ClockLabel.h"
#include "DBGridColumn.h"
#include "DBTableView.h"
#include "SingleInstance.h"

#include "Connection.h"
#include "DataSet.h"
#include "DateTime.h"
#include "EventScan.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Table.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace {

const QDateTime kNow(QDate(2026, 12, 30), QTime(12, 0));

double day(int year, int month, int dayOfMonth) {
    return store::datetime::fromDate(QDate(year, month, dayOfMonth));
}

QVariantMap contact(const QString& first, const QVariantMap& more = {}) {
    QVariantMap columns = more;
    columns.insert(QStringLiteral("ime"), first);
    return columns;
}

// How wide the typed part is drawn in the current cell: its red run along the cell's top, above
// the letters.
int redWidth(QTableView* view) {
    const QImage shot = view->viewport()->grab(view->visualRect(view->currentIndex())).toImage();
    int width = 0;
    for (int x = 0; x < shot.width(); ++x)
        width += shot.pixelColor(x, 1) == QColor(255, 0, 0) ? 1 : 0;
    return width;
}

bool hasVisibleTopLevel() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* w) { return w->isVisible(); });
}

} // namespace

class TestTrelvoMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void applicationTitle_data();
    void applicationTitle();
    void startupErrorShowsBoxAndLeavesNoWindow_data();
    void startupErrorShowsBoxAndLeavesNoWindow();
    void startupOpensBothTablesAndShowsFirstContact();
    void windowMatchesDesign();
    void everyTextIsShownWholeInsideTheWindow_data();
    void everyTextIsShownWholeInsideTheWindow();
    void toolbarHasTheCommandsInOrder();
    void contactListColumns();
    void firstActivationRaisesAlertsInOrder();
    void emptyTableScanStillCountsLoans();
    void noNewScanAfterModalBoxOrReactivation();
    void checkEventsRepeatsTheAlerts();
    void failedScanClearsTheBusyFlag();
    void afterScanLastContactIsSelected();
    void clickBelowTheLastRowKeepsTheCurrentRowSelected();
    void incrementalSearchMovesToTypedName();
    void incrementalSearchAfterTabOutOfTheMemo();
    void footerCountsContacts();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void commandsOpenTheirWindowsModally_data();
    void commandsOpenTheirWindowsModally();
    void commandWindowsComeBackWhenMinimised_data() { commandsOpenTheirWindowsModally_data(); }
    void commandWindowsComeBackWhenMinimised();
    void newContactAppendsBeforeTheEditorOpens();
    void exitClosesTheWindow();
    void runEndsWithExitCodeZeroAfterExit();
    void closingSettlesPendingRows_data();
    void closingSettlesPendingRows();
    void conflictingRowLetsTheSelectionMove_data();
    void conflictingRowLetsTheSelectionMove();
    void closingWithARowThatCannotBeSaved_data();
    void closingWithARowThatCannotBeSaved();
    void localeChangeBringsBackSystemDateFormat();
    void clockShowsTheTime_data();
    void clockShowsTheTime();
    void secondCopyBringsTheWindowBack();
    void altWithTheUnderlinedLetterRunsTheItem();
    void realAlertBoxesOneAfterAnother_data();
    void realAlertBoxesOneAfterAnother();

private:
    void start();
    template <typename T = QWidget> T* component(const char* name) const;

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TFtrelvo> m_window;
    QTemporaryDir m_runtime;
};

void TestTrelvoMain::initTestCase() {
    // The single-instance guard's lock and socket go to a folder of the test's own.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestTrelvoMain::init() {
    // run() sets the title from this test's program name; the boxes here expect Trelvo's.
    widgets::setApplicationTitle(QStringLiteral("Trelvo"));
}

void TestTrelvoMain::cleanup() {
    m_window.reset();
    m_boxes.reset();
    m_clock.reset();
    m_db.reset();
    store::FormatSettings::resetToSystem();
}

// Creates the main window over the fixture's file the way the program does, with the clock at
// kNow, and waits for its first activation (the scan) to have been taken.
void TestTrelvoMain::start() {
    if (!m_boxes)
        m_boxes = std::make_unique<FakeMessageBoxes>();
    m_clock = std::make_unique<ManualClock>(kNow);
    m_window = startMainWindow(m_clock.get());
    QVERIFY(m_window);
}

template <typename T> T* TestTrelvoMain::component(const char* name) const {
    return ::component<T>(m_window.get(), QLatin1String(name));
}

void TestTrelvoMain::applicationTitle_data() {
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("title");
    QTest::newRow("lower case") << "/usr/bin/trelvo"
                                << "trelvo";
    QTest::newRow("first kept, rest lowered") << "/opt/TRELVO.EXE"
                                              << "Trelvo";
    QTest::newRow("only the last extension goes") << "/x/My.App.bin"
                                                  << "My.app";
}

void TestTrelvoMain::applicationTitle() {
    QFETCH(QString, programFile);
    QFETCH(QString, title);
    QCOMPARE(trelvo::applicationTitle(programFile), title);
}

void TestTrelvoMain::startupErrorShowsBoxAndLeavesNoWindow_data() {
    QTest::addColumn<bool>("removeFile");
    QTest::newRow("missing 4rd.mdb") << true;
    QTest::newRow("wrong password") << false;
}

void TestTrelvoMain::startupErrorShowsBoxAndLeavesNoWindow() {
    QFETCH(bool, removeFile);
    m_db = std::make_unique<TestDatabase>();
    if (removeFile)
        QVERIFY(QFile::remove(m_db->filePath()));
    else
        qputenv("DatabasePassword", "not-the-password");
    m_boxes = std::make_unique<FakeMessageBoxes>();

    QVERIFY(!trelvo::createMainWindow());
    QCOMPARE(m_boxes->startupErrors.size(), 1);
    QVERIFY(m_boxes->startupErrors.first().startsWith(QStringLiteral("store::Error|")));
    QVERIFY(!m_boxes->startupErrors.first().contains(QStringLiteral("not-the-password")));
    QVERIFY(!Ftrelvo);
    QVERIFY(!hasVisibleTopLevel());

    QCOMPARE(trelvo::run(), 1);
    QCOMPARE(m_boxes->startupErrors.size(), 2);
    QVERIFY(!hasVisibleTopLevel());
    qputenv("DatabasePassword", TestDatabase::kPassword);
}

void TestTrelvoMain::startupOpensBothTablesAndShowsFirstContact() {
    m_db = std::make_unique<TestDatabase>();
    const qint64 ana = m_db->addContact(contact(QStringLiteral("Ana"), {{"adres", "Main St 1"}}));
    m_db->addContact(contact(QStringLiteral("Boris")));
    m_db->addLoan({{"what", "book"}, {"client_ID", ana}});
    m_db->addLoan({{"what", "pen"}, {"client_ID", ana}});
    m_db->addLoan({{"what", "cup"}, {"client_ID", 999}});
    m_boxes = std::make_unique<FakeMessageBoxes>();

    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);
    QCOMPARE(Ftrelvo, m_window.get());
    QVERIFY(m_window->ADOConnection1);
    QVERIFY(m_window->tbldanni->Active());
    QVERIFY(m_window->tblzaemi->Active());
    QCOMPARE(m_window->tbldanni->RecordCount(), 2);
    QCOMPARE(m_window->tbldannifullnames->AsString(), QStringLiteral("Ana    "));
    QCOMPARE(store::FormatSettings::shortDateFormat(), QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(store::FormatSettings::longDateFormat(), QStringLiteral("dd.MM.yyyy"));
    QVERIFY(!m_window->isVisible());
    // The panel already shows the first contact and its loans.
    QCOMPARE(m_window->Memo1->toPlainText().split(QLatin1Char('\n')).first(),
             QStringLiteral("Adress: Main St 1"));
    QCOMPARE(m_window->Label2->text(), QStringLiteral("2"));
    QCOMPARE(m_window->Label4->text(), QStringLiteral("3"));
    QVERIFY(!m_window->tblzaemi->Filtered());
    QVERIFY(m_boxes->startupErrors.isEmpty());
}

void TestTrelvoMain::windowMatchesDesign() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"},
                      {"prezime", "Maria"},
                      {"familia", "Petrova"},
                      {"rd", day(1980, 3, 5)},
                      {"adres", "12 Vitosha Blvd\nSofia 1000"},
                      {"tel", "+359 2 555 0101"},
                      {"tel1", "+359 88 555 0102"},
                      {"other", "Likes tea; met at the library"},
                      {"timer1", day(2027, 4, 7)},
                      {"ts1", "Book club"}});
    const char* const names[][2] = {
        {"Boris", "Ivanov"},  {"Cveta", "Georgieva"}, {"Dimitar", "Kolev"},  {"Elena", "Stoyanova"},
        {"Filip", "Nikolov"}, {"Galya", "Todorova"},  {"Hristo", "Petkov"},  {"Iva", "Dimitrova"},
        {"Kalin", "Angelov"}, {"Lora", "Marinova"},   {"Mihail", "Vasilev"}, {"Nadya", "Popova"}};
    for (const auto& name : names)
        m_db->addContact({{"ime", name[0]}, {"familia", name[1]}});
    for (int loan = 0; loan < 5; ++loan)
        m_db->addLoan({{"what", QStringLiteral("Book %1").arg(loan)}, {"client_ID", 1 + loan % 2}});
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);

    QCOMPARE(m_window->objectName(), QStringLiteral("Ftrelvo"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Trelvo"));
    QCOMPARE(m_window->size(), QSize(696, 480));
    QVERIFY(!m_window->menuWidget());
    // Design values, before the first activation's scan moves the bar.
    auto* bar = component<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->value(), 50);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(bar->isTextVisible());
    QCOMPARE(bar->palette().color(QPalette::Highlight), QColor(0, 128, 128));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(component("cxGrid1")->width(), 305);
    QCOMPARE(component("cxGrid1")->geometry().left(), 0);
    QCOMPARE(component("Memo1")->size(), QSize(313, 241));
    QCOMPARE(bar->width(), 313);
    auto* group = component<QGroupBox>("GroupBox1");
    QCOMPARE(group->title(), QStringLiteral("Loans"));
    QCOMPARE(component<QLabel>("Label1")->text(), QStringLiteral("Current :"));
    QCOMPARE(component<QLabel>("Label3")->text(), QStringLiteral("Total:"));
    QCOMPARE(component<QLabel>("Label2")->palette().color(QPalette::WindowText),
             QColor(0, 128, 128));
    QCOMPARE(component<QLabel>("Label4")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    auto* image = component<QLabel>("Image1");
    QCOMPARE(image->size(), QSize(113, 35));
    QCOMPARE(image->pixmap().size(), QSize(120, 33));
    QVERIFY(image->pixmap().hasAlphaChannel());
    auto* status = component<QStatusBar>("LMDStatusBar1");
    QCOMPARE(status->height(), 19);
    QVERIFY(component("LMDInformationLabel1")->width() >= 190);
    QCOMPARE(component<QToolBar>("ActionToolBar1")->height(), 27);

    // Places: toolbar on top, status bar at the bottom, grid from toolbar to status bar, the
    // details column to the right of the grid, the logo in the bottom right corner.
    const QWidget* client = m_window->centralWidget();
    const QRect grid = component("cxGrid1")->geometry();
    QCOMPARE(client->geometry().top(), 27);
    QCOMPARE(grid.height(), client->height());
    const QPoint memo = component("Memo1")->mapTo(m_window.get(), QPoint());
    QVERIFY(memo.x() > 305);
    QVERIFY(memo.y() > 27);
    const QPoint barAt = bar->mapTo(m_window.get(), QPoint());
    const QPoint groupAt = group->mapTo(m_window.get(), QPoint());
    QVERIFY(barAt.y() > memo.y() + 241 - 1);
    QVERIFY(groupAt.y() > barAt.y() + bar->height() - 1);
    const QRect logo(image->mapTo(m_window.get(), QPoint()), image->size());
    QVERIFY(m_window->width() - logo.right() < 16);
    QVERIFY(status->geometry().top() - logo.bottom() < 16);

    // The grid grows in height with the window, the memo keeps its size.
    m_window->resize(800, 600);
    QTRY_COMPARE(component("cxGrid1")->height(), m_window->centralWidget()->height());
    QCOMPARE(component("cxGrid1")->width(), 305);
    QCOMPARE(component("Memo1")->size(), QSize(313, 241));
    QTRY_VERIFY(m_window->width() - image->mapTo(m_window.get(), QPoint()).x() - 113 < 16);
    m_window->resize(696, 480);

    const QString shotFolder = qEnvironmentVariable("TRELVO_SCREENSHOT_DIR");
    if (!shotFolder.isEmpty()) {
        QTRY_VERIFY(m_window->isActiveWindow());
        QCoreApplication::processEvents();
        m_window->grab().save(QDir(shotFolder).filePath(QStringLiteral("trelvo-main.png")));
    }
}

// At its design size and grown: every text readable whole, the loan counters apart, every part
// inside the window.
void TestTrelvoMain::everyTextIsShownWholeInsideTheWindow_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("design size") << QSize(696, 480);
    QTest::newRow("grown") << QSize(900, 700);
}

void TestTrelvoMain::everyTextIsShownWholeInsideTheWindow() {
    QFETCH(QSize, size);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    start();
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    QVERIFY2(cutLabels(m_window.get()).isEmpty(),
             qPrintable(cutLabels(m_window.get()).join(QLatin1Char(' '))));
    QVERIFY2(overlappingWidgets(component("GroupBox1")).isEmpty(),
             qPrintable(overlappingWidgets(component("GroupBox1")).join(QLatin1Char(' '))));
    QVERIFY(m_window->minimumSizeHint().width() <= size.width());
    QVERIFY(m_window->minimumSizeHint().height() <= size.height());
    for (const QWidget* part : m_window->centralWidget()->findChildren<QWidget*>()) {
        if (part->isVisibleTo(m_window.get()) && !part->isWindow())
            QVERIFY2(m_window->rect().contains(placeIn(m_window.get(), part)),
                     qPrintable(part->objectName()));
    }
}

void TestTrelvoMain::toolbarHasTheCommandsInOrder() {
    m_db = std::make_unique<TestDatabase>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);
    const QList<QAction*> items = component<QToolBar>("ActionToolBar1")->actions();
    const QStringList expected = {
        "Action1:&New Contact:New Contact",
        "-",
        "Action7:E&dit:Edit",
        "-",
        "Action6:De&lete:Delete",
        "-",
        "Action5:L&oans:Loans",
        "-",
        "Action8:&Filters:Filters",
        "-",
        "Action3:&Check events:Check events",
        "-",
        "Action4:&About:About",
        "-",
        "Action2:&Exit:Exit",
    };
    QStringList shown;
    for (const QAction* item : items) {
        shown << (item->isSeparator()
                      ? QStringLiteral("-")
                      : item->objectName() + ':' + item->iconText() + ':' + item->text());
        if (item->isSeparator())
            continue;
        QVERIFY(item->isEnabled());
        QVERIFY(item->shortcut().isEmpty());
        QCOMPARE(item->icon().actualSize(QSize(16, 16)), QSize(16, 16));
    }
    QCOMPARE(shown, expected);
    auto* button = qobject_cast<QToolButton*>(
        component<QToolBar>("ActionToolBar1")->widgetForAction(items.first()));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&New Contact"));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(m_window->findChild<QObject*>(QStringLiteral("ActionManager1")));
    QCOMPARE(m_window->ImageList1.size(), 8);
}

void TestTrelvoMain::contactListColumns() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    QCOMPARE(view->dataSource(), m_window->DataSource1);
    QCOMPARE(view->columns().size(), 2);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(view->horizontalHeader()->sectionSize(0), 30);
    QCOMPARE(view->horizontalHeader()->sectionSize(1), 250);
    QVERIFY(!view->horizontalHeader()->sectionsMovable());
    QVERIFY(view->columns().at(0)->footerCount());
    QVERIFY(!view->columns().at(0)->incrementalSearch());
    QVERIFY(view->columns().at(1)->incrementalSearch());
    for (int column = 0; column < 2; ++column)
        QVERIFY(!(view->model()->flags(view->model()->index(0, column)) & Qt::ItemIsEditable));
    QCOMPARE(view->palette().color(QPalette::Highlight), QColor(0, 128, 128));
    QCOMPARE(view->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    QCOMPARE(view->footerStyle().color, QColor(0, 128, 128));
    QCOMPARE(view->searchStyle().color, QColor(255, 0, 0));
}

void TestTrelvoMain::firstActivationRaisesAlertsInOrder() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"rd", day(1980, 1, 1)}}));
    m_db->addContact(contact(QStringLiteral("Nobody")));
    m_db->addContact(
        contact(QStringLiteral("Boris"),
                {{"rd", day(1975, 12, 30)}, {"timer2", day(2026, 12, 31)}, {"ts2", "dentist"}}));
    m_db->addLoan({{"what", "book"}, {"client_ID", 1}});
    m_db->addLoan({{"what", "pen"}, {"client_ID", 3}});
    m_boxes = std::make_unique<FakeMessageBoxes>();
    QList<int> positions;
    QList<bool> busy;
    m_boxes->onAlert = [&](const QString&) {
        positions << Ftrelvo->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value();
        busy << Ftrelvo->busy();
    };

    start();
    const QStringList expected = {
        store::alerttext::birthdayInTwoDays(QStringLiteral("Ana    ")),
        store::alerttext::birthdayToday(QStringLiteral("Boris    ")),
        store::alerttext::eventTomorrow(QStringLiteral("dentist")),
    };
    QTRY_COMPARE(m_boxes->alerts, expected);
    QCOMPARE(positions, QList<int>({0, 2, 2}));
    QCOMPARE(busy, QList<bool>({true, true, true}));
    QVERIFY(!m_window->busy());
    auto* bar = component<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->maximum(), 3);
    QCOMPARE(bar->value(), 3);
    QCOMPARE(m_window->Label4->text(), QStringLiteral("2"));
}

void TestTrelvoMain::emptyTableScanStillCountsLoans() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addLoan({{"what", "book"}, {"client_ID", 7}});
    start();
    QTRY_COMPARE(component<QProgressBar>("ProgressBar1")->value(), 0);
    QVERIFY(m_boxes->alerts.isEmpty());
    QCOMPARE(m_window->Label4->text(), QStringLiteral("1"));
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestTrelvoMain::noNewScanAfterModalBoxOrReactivation() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"rd", day(1980, 12, 30)}}));
    start();
    QTRY_COMPARE(m_boxes->alerts.size(), 1);

    QDialog modal(m_window.get());
    QTimer::singleShot(0, &modal, &QDialog::accept);
    modal.exec();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes->alerts.size(), 1);

    QVERIFY(activateAfterAnother(m_window.get()));
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes->alerts.size(), 1);
}

void TestTrelvoMain::checkEventsRepeatsTheAlerts() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(
        contact(QStringLiteral("Ana"),
                {{"rd", day(1980, 12, 31)}, {"timer1", day(2027, 1, 1)}, {"ts1", "x"}}));
    start();
    QTRY_COMPARE(m_boxes->alerts.size(), 2);
    const QStringList first = m_boxes->alerts;
    component<QAction>("Action3")->trigger();
    QCOMPARE(m_boxes->alerts, first + first);
    QCOMPARE(component<QProgressBar>("ProgressBar1")->value(), 1);
}

void TestTrelvoMain::failedScanClearsTheBusyFlag() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"rd", day(1980, 12, 30)}}));
    m_db->addContact(contact(QStringLiteral("Boris"), {{"adres", "Elm 2"}}));
    m_db->addLoan({{"what", "book"}, {"client_ID", 1}});
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_boxes->onAlert = [](const QString&) {
        throw std::runtime_error("tbldanni: Disk is gone");
    };
    start();
    QTRY_COMPARE(m_boxes->errors, QStringList({"tbldanni: Disk is gone."}));
    QVERIFY(!m_window->busy());
    // The scan ended early: no finish, so the total keeps what the first display wrote.
    QCOMPARE(component<QProgressBar>("ProgressBar1")->value(), 0);
    // The panel follows the list again.
    m_window->tbldanni->Last();
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: Elm 2")));
}

void TestTrelvoMain::afterScanLastContactIsSelected() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"adres", "first"}}));
    m_db->addContact(contact(QStringLiteral("Boris"), {{"adres", "second"}}));
    m_db->addContact(contact(QStringLiteral("Cveta"), {{"adres", "third"}}));
    start();
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    QTRY_COMPARE(view->currentIndex().row(), 2);
    QVERIFY(view->selectionModel()->isRowSelected(2));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Cveta"));
    // The panel shows the contact the scan left current; a click on its cell shows it again.
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: third")));
    const QRect cell = view->visualRect(view->model()->index(2, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: third")));
    // A click on another contact moves the cursor and shows that contact.
    const QRect other = view->visualRect(view->model()->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Ana"));
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: first")));
}

void TestTrelvoMain::clickBelowTheLastRowKeepsTheCurrentRowSelected() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    m_db->addContact(contact(QStringLiteral("Boris")));
    start();
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 1)).center());
    QCoreApplication::processEvents(); // the view has caught up with the move
    const QPoint below = view->visualRect(view->model()->index(1, 1)).bottomLeft() + QPoint(5, 20);
    QVERIFY(!view->indexAt(below).isValid());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
    QVERIFY(view->selectionModel()->isRowSelected(0));
    QCoreApplication::processEvents();
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Ana"));
    QCOMPARE(view->currentIndex().row(), 0);
    QVERIFY(view->selectionModel()->isRowSelected(0));
    QVERIFY(view->hasFocus());
}

// The Tab that brings the focus to the list from the memo: the whole typed part is found and
// drawn, not only its first letter.
void TestTrelvoMain::incrementalSearchAfterTabOutOfTheMemo() {
    m_db = std::make_unique<TestDatabase>();
    for (const char* name : {"Ana", "Tina", "Tihomir", "Vera"})
        m_db->addContact(contact(QString::fromLatin1(name)));
    start();
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    auto* memo = component<QPlainTextEdit>("Memo1");
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    QTRY_VERIFY(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Tab);
    QTRY_VERIFY(view->hasFocus());
    // Typed as a user types: what the view does between two keys runs in between.
    QTest::keyClicks(view, QStringLiteral("T"));
    QTest::qWait(50);
    const int oneLetter = redWidth(view);
    QTest::keyClicks(view, QStringLiteral("i"));
    QTest::qWait(50);
    QCOMPARE(view->incrementalSearchText(), QStringLiteral("Ti"));
    QVERIFY2(redWidth(view) > oneLetter, qPrintable(QString::number(oneLetter)));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Tina"));
    QTest::keyClick(view, Qt::Key_H);
    QCOMPARE(view->incrementalSearchText(), QStringLiteral("Tih"));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Tihomir"));
}

void TestTrelvoMain::incrementalSearchMovesToTypedName() {
    m_db = std::make_unique<TestDatabase>();
    for (const char* name : {"Ana", "Boris", "Bojan", "Vera"})
        m_db->addContact(contact(QString::fromLatin1(name)));
    start();
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    view->setFocus();
    const QRect nameCell = view->visualRect(view->model()->index(0, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, nameCell.center());
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Ana"));

    QTest::keyClicks(view, QStringLiteral("bo"));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Boris"));
    QCOMPARE(view->incrementalSearchText(), QStringLiteral("bo"));
    QTest::keyClick(view, Qt::Key_J);
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Bojan"));
    QTest::keyClick(view, Qt::Key_X); // matches nothing: not taken
    QCOMPARE(view->incrementalSearchText(), QStringLiteral("boj"));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Bojan"));

    // The typed part is drawn on red.
    const QRect found = view->visualRect(view->currentIndex());
    const QImage shot = view->viewport()->grab(found).toImage();
    bool red = false;
    for (int x = 0; x < shot.width() && !red; ++x)
        red = shot.pixelColor(x, shot.height() / 2) == QColor(255, 0, 0);
    QVERIFY(red);

    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(view->incrementalSearchText(), QStringLiteral("b"));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Boris"));

    // On the ID column typing searches nothing.
    QTest::keyClick(view, Qt::Key_Escape);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(3, 0)).center());
    QTest::keyClicks(view, QStringLiteral("a"));
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Vera"));
    QVERIFY(view->incrementalSearchText().isEmpty());
}

void TestTrelvoMain::footerCountsContacts() {
    m_db = std::make_unique<TestDatabase>();
    for (const char* name : {"Ana", "Boris", "Vera"})
        m_db->addContact(contact(QString::fromLatin1(name)));
    start();
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    QVERIFY(view->isFooterVisible());
    QCOMPARE(view->footerText(0), QStringLiteral("3"));
    QCOMPARE(view->footerText(1), QString());
    m_window->tbldanni->Append();
    QCOMPARE(view->footerText(0), QStringLiteral("3"));
    m_window->tbldanniime->setAsString(QStringLiteral("Zora"));
    m_window->tbldanni->Post();
    QCOMPARE(view->footerText(0), QStringLiteral("4"));
    m_boxes->confirmAnswer = true;
    component<QAction>("Action6")->trigger();
    QCOMPARE(view->footerText(0), QStringLiteral("3"));
}

void TestTrelvoMain::deleteAsksFirst_data() {
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("contactsLeft");
    QTest::newRow("yes") << true << 1;
    QTest::newRow("no") << false << 2;
}

void TestTrelvoMain::deleteAsksFirst() {
    QFETCH(bool, answer);
    QFETCH(int, contactsLeft);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    m_db->addContact(contact(QStringLiteral("Boris")));
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_boxes->confirmAnswer = answer;
    start();
    component<QAction>("Action6")->trigger();
    QCOMPARE(m_boxes->questions, QStringList({"Deleting person,are you sure?"}));
    QCOMPARE(m_db->count(QStringLiteral("danni")), contactsLeft);
    QCOMPARE(m_window->tbldanni->RecordCount(), contactsLeft);
}

void TestTrelvoMain::commandsOpenTheirWindowsModally_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("windowClass");
    QTest::addColumn<QString>("windowName"); // the unit variable's name
    QTest::newRow("New Contact") << "Action1"
                                 << "TfmNewPerson"
                                 << "fmNewPerson";
    QTest::newRow("Edit") << "Action7"
                          << "TfmNewPerson"
                          << "fmNewPerson";
    QTest::newRow("Loans") << "Action5"
                           << "TfmLoans"
                           << "fmLoans";
    QTest::newRow("Filters") << "Action8"
                             << "TfmFilters"
                             << "fmFilters";
    QTest::newRow("About") << "Action4"
                           << "TfmAbout"
                           << "fmAbout";
}

void TestTrelvoMain::commandsOpenTheirWindowsModally() {
    QFETCH(QString, action);
    QFETCH(QString, windowClass);
    QFETCH(QString, windowName);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    start();
    QString opened;
    QString openedName;
    QPointer<QWidget> window;
    const ModalDriver<QWidget> shown([&](QWidget* modal) {
        window = modal;
        opened = QString::fromLatin1(modal->metaObject()->className());
        openedName = modal->objectName();
        modal->close();
    });
    m_window->findChild<QAction*>(action)->trigger();
    QCOMPARE(opened, windowClass);
    QCOMPARE(openedName, windowName);
    QTRY_VERIFY(!window); // destroyed when its modal loop ended
    QVERIFY(!fmNewPerson && !fmLoans && !fmFilters && !fmAbout);
    QVERIFY(m_boxes->errors.isEmpty());
}

// A window manager that still offers minimise hides the main window with the modal window; both
// come back instead of leaving an empty screen.
void TestTrelvoMain::commandWindowsComeBackWhenMinimised() {
    QFETCH(QString, action);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    start();
    bool restored = false;
    const ModalDriver<QWidget> shown([&](QWidget* modal) {
        m_window->setWindowState(Qt::WindowMinimized);
        modal->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!modal->isMinimized() && !m_window->isMinimized());
        restored = modal->isVisible() && m_window->isVisible();
        modal->close();
    });
    m_window->findChild<QAction*>(action)->trigger();
    QVERIFY(restored);
}

void TestTrelvoMain::newContactAppendsBeforeTheEditorOpens() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"adres", "Main"}}));
    m_db->addLoan({{"what", "x"}, {"client_ID", 0}});
    start();
    store::DataSetState state = store::DataSetState::Browse;
    QString memo;
    QString loans;
    const ModalDriver<TfmNewPerson> editor([&](TfmNewPerson* window) {
        state = Ftrelvo->tbldanni->State();
        memo = Ftrelvo->Memo1->toPlainText();
        loans = m_window->Label2->text();
        window->close();
    });
    component<QAction>("Action1")->trigger();
    QCOMPARE(editor.acted(), 1);
    QCOMPARE(state, store::DataSetState::Insert);
    QCOMPARE(memo, QStringLiteral("Adress: \nphones: {} / {} / {}\nOther: "));
    QCOMPARE(loans, QStringLiteral("1"));
}

void TestTrelvoMain::exitClosesTheWindow() {
    m_db = std::make_unique<TestDatabase>();
    start();
    component<QAction>("Action2")->trigger();
    QVERIFY(!m_window->isVisible());
}

void TestTrelvoMain::runEndsWithExitCodeZeroAfterExit() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    m_boxes = std::make_unique<FakeMessageBoxes>();
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (!Ftrelvo || !Ftrelvo->isActiveWindow())
            return;
        poll.stop();
        Ftrelvo->findChild<QAction*>(QStringLiteral("Action2"))->trigger();
    });
    poll.start();
    QCOMPARE(trelvo::run(), 0);
    QCOMPARE(widgets::applicationTitle(), QStringLiteral("tst_trelvo_main"));
    QVERIFY(!Ftrelvo);
    QVERIFY(m_boxes->startupErrors.isEmpty());
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestTrelvoMain::closingSettlesPendingRows_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("newRow");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("new contact with a name: saved") << "danni" << true << true << 2;
    QTest::newRow("new contact left empty: dropped") << "danni" << true << false << 1;
    QTest::newRow("edited contact: saved") << "danni" << false << true << 1;
    QTest::newRow("new loan with a text: saved") << "zaemi" << true << true << 2;
    QTest::newRow("new loan left empty: dropped") << "zaemi" << true << false << 1;
    QTest::newRow("edited loan: saved") << "zaemi" << false << true << 1;
}

void TestTrelvoMain::closingSettlesPendingRows() {
    QFETCH(QString, table);
    QFETCH(bool, newRow);
    QFETCH(bool, changed);
    QFETCH(int, rowsAfter);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    m_db->addLoan({{"what", "book"}, {"client_ID", 1}});
    start();
    const bool contacts = table == QLatin1String("danni");
    store::Table* data = contacts ? m_window->tbldanni : m_window->tblzaemi;
    store::Field* text = contacts ? m_window->tbldanniime : m_window->tblzaemiwhat;
    if (newRow)
        data->Append();
    if (changed)
        text->setAsString(QStringLiteral("typed"));
    m_window->close();
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_db->count(table), rowsAfter);
    if (changed) {
        const QString column = contacts ? QStringLiteral("ime") : QStringLiteral("what");
        QCOMPARE(m_db->value(table, column, rowsAfter).toString(), QStringLiteral("typed"));
    }
}

void TestTrelvoMain::conflictingRowLetsTheSelectionMove_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("name"); // Ana's first name in the file afterwards
    QTest::newRow("keep my values") << int(widgets::ConflictAnswer::KeepMine) << "Anna";
    QTest::newRow("take the other version") << int(widgets::ConflictAnswer::TakeTheirs) << "Hanna";
}

// A pending row another program changed meanwhile: a click on another contact asks once, and
// once answered the next click moves, as does "Check events".
void TestTrelvoMain::conflictingRowLetsTheSelectionMove() {
    QFETCH(int, answer);
    QFETCH(QString, name);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    m_db->addContact(contact(QStringLiteral("Boris")));
    start();
    auto* view = component<widgets::DBTableView>("cxGrid1DBTableView1");
    m_window->tbldanni->First();
    QTRY_COMPARE(view->currentIndex().row(), 0);
    m_window->tbldanniime->setAsString(QStringLiteral("Anna"));
    m_db->execute(QStringLiteral("UPDATE danni SET ime = 'Hanna' WHERE id = 1"));
    m_boxes->conflictAnswer = widgets::ConflictAnswer(answer);
    const QPoint boris = view->visualRect(view->model()->index(1, 1)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boris);
    QTRY_COMPARE(m_boxes->conflicts.size(), 1);
    QCOMPARE(m_window->tbldanni->State(), store::DataSetState::Browse);
    QCOMPARE(m_db->value(QStringLiteral("danni"), QStringLiteral("ime"), 1).toString(), name);
    // The highlight goes back to the contact that stayed current.
    QTRY_COMPARE(view->currentIndex().row(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boris);
    QTRY_COMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Boris"));
    component<QAction>("Action3")->trigger();
    QCOMPARE(component<QProgressBar>("ProgressBar1")->value(), 2);
    QCOMPARE(m_boxes->conflicts.size(), 1);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestTrelvoMain::closingWithARowThatCannotBeSaved_data() {
    QTest::addColumn<QString>("refusal"); // another program's "change" or its write "lock"
    QTest::addColumn<int>("answer");      // to the conflict box
    QTest::addColumn<bool>("letGo");      // the answer to "Exit and lose what was typed?"
    QTest::addColumn<bool>("exits");
    QTest::addColumn<QString>("name"); // in the file afterwards
    const int keep = int(widgets::ConflictAnswer::KeepMine);
    const int take = int(widgets::ConflictAnswer::TakeTheirs);
    const int back = int(widgets::ConflictAnswer::BackToEditing);
    QTest::newRow("changed: keep my values") << "change" << keep << false << true << "Anna";
    QTest::newRow("changed: take theirs") << "change" << take << false << true << "Hanna";
    QTest::newRow("changed: back to editing") << "change" << back << true << false << "Hanna";
    QTest::newRow("locked: stay") << "lock" << back << false << false << "Ana";
    QTest::newRow("locked: lose it") << "lock" << back << true << true << "Ana";
}

// Exit with a row that cannot be saved: nothing typed goes without the user's word.
void TestTrelvoMain::closingWithARowThatCannotBeSaved() {
    QFETCH(QString, refusal);
    QFETCH(int, answer);
    QFETCH(bool, letGo);
    QFETCH(bool, exits);
    QFETCH(QString, name);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana")));
    start();
    m_boxes->conflictAnswer = widgets::ConflictAnswer(answer);
    m_boxes->confirmAnswer = letGo;
    m_window->tbldanniime->setAsString(QStringLiteral("Anna"));
    store::Connection other(QStringLiteral("other"));
    if (refusal == QLatin1String("change")) {
        m_db->execute(QStringLiteral("UPDATE danni SET ime = 'Hanna' WHERE id = 1"));
    } else {
        m_window->ADOConnection1->setBusyTimeout(20);
        other.open(QStringLiteral("4rd.mdb"), QLatin1String(TestDatabase::kPassword));
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    }
    m_window->close();
    QCOMPARE(m_boxes->conflicts.size(), refusal == QLatin1String("change") ? 1 : 0);
    QCOMPARE(m_boxes->errors.size(), refusal == QLatin1String("lock") ? 1 : 0);
    const bool asked = refusal == QLatin1String("lock");
    QCOMPARE(m_boxes->questions.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_boxes->questions.first(),
                 QStringLiteral("The contact \"Anna\" could not be saved. Exit and lose what was "
                                "typed?"));
    QCOMPARE(m_window->isVisible(), !exits);
    if (!exits)
        QCOMPARE(m_window->tbldanniime->AsWideString(), QStringLiteral("Anna"));
    if (other.isOpen())
        other.execute(QStringLiteral("ROLLBACK"));
    QCOMPARE(m_db->value(QStringLiteral("danni"), QStringLiteral("ime"), 1).toString(), name);
}

void TestTrelvoMain::localeChangeBringsBackSystemDateFormat() {
    store::FormatSettings::resetToSystem();
    const QString system = store::FormatSettings::shortDateFormat();
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"timer1", day(2024, 4, 7)}, {"ts1", "x"}}));
    start();
    QVERIFY(m_window->Memo1->toPlainText().endsWith(QStringLiteral("Timer1: x - 07.04.2024")));
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(m_window.get(), &change);
    QCOMPARE(store::FormatSettings::shortDateFormat(), system);
    m_window->cxGrid1DBTableView1CellClick();
    QVERIFY(m_window->Memo1->toPlainText().endsWith(
        QStringLiteral("Timer1: x - ") + QLocale::system().toString(QDate(2024, 4, 7), system)));
}

void TestTrelvoMain::clockShowsTheTime_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("secondLater");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                             << " Wednesday 30/Dec/2026   12:00:00 "
                             << " Wednesday 30/Dec/2026   12:00:01 ";
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << " Mittwoch 30.Dez.2026   12:00:00 "
                            << " Mittwoch 30.Dez.2026   12:00:01 ";
    const QString bulgarian =
        QStringLiteral(" \u0441\u0440\u044F\u0434\u0430 30.\u0434\u0435\u043A.2026   12:00:0%1 ");
    QTest::newRow("Bulgarian") << QLocale(QLocale::Bulgarian, QLocale::Bulgaria) << bulgarian.arg(0)
                               << bulgarian.arg(1);
}

void TestTrelvoMain::clockShowsTheTime() {
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    QFETCH(QString, secondLater);
    m_db = std::make_unique<TestDatabase>();
    start();
    auto* label = component<widgets::ClockLabel>("LMDInformationLabel1");
    label->setLocale(locale);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    // The whole text shows, in every language.
    QTRY_VERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(shown),
                 qPrintable(QStringLiteral("%1 in %2")
                                .arg(label->fontMetrics().horizontalAdvance(shown))
                                .arg(label->contentsRect().width())));
    QVERIFY(label->width() >= 190);
    m_clock->advance(1000);
    QTRY_COMPARE(label->text(), secondLater);
    const QString screenshots = qEnvironmentVariable("TRELVO_SCREENSHOTS");
    if (!screenshots.isEmpty())
        m_window->grab().save(
            QStringLiteral("%1/clock-%2.png").arg(screenshots, QTest::currentDataTag()));
}

void TestTrelvoMain::secondCopyBringsTheWindowBack() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"rd", day(1980, 12, 30)}}));
    start();
    QTRY_COMPARE(m_boxes->alerts.size(), 1);
    auto* guard = new widgets::SingleInstance(QStringLiteral("trelvo-in-test"));
    QVERIFY(guard->start());
    m_window->attachInstanceGuard(guard);
    QCOMPARE(m_window->findChild<widgets::SingleInstance*>(QStringLiteral("LMDOneInstance1")),
             guard);
    m_window->showMinimized();
    QTRY_VERIFY(m_window->isMinimized());

    widgets::SingleInstance second(QStringLiteral("trelvo-in-test"));
    QVERIFY(!second.start());
    QTRY_VERIFY(!m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes->alerts.size(), 1); // coming back is no new activation
}

void TestTrelvoMain::altWithTheUnderlinedLetterRunsTheItem() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(QStringLiteral("Ana"), {{"rd", day(1980, 12, 30)}}));
    start();
    QTRY_COMPARE(m_boxes->alerts.size(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(m_boxes->alerts.size(), 2);
}

void TestTrelvoMain::realAlertBoxesOneAfterAnother_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("eventText");
    QTest::newRow("plain texts") << "Ana"
                                 << "trip";
    QTest::newRow("markup in the name and the event text") << "<b>Ana</b>  x"
                                                           << "<img src=\"/tmp/picture.png\"> trip";
}

void TestTrelvoMain::realAlertBoxesOneAfterAnother() {
    QFETCH(QString, name);
    QFETCH(QString, eventText);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact(contact(name, {{"rd", day(1980, 12, 30)}}));
    m_db->addContact(
        contact(QStringLiteral("Boris"), {{"timer4", day(2027, 1, 1)}, {"ts4", eventText}}));
    QStringList seen;
    QList<Qt::TextFormat> formats;
    const QString screenshots = qEnvironmentVariable("TRELVO_SCREENSHOTS");
    const ModalDriver<QMessageBox> alerts(
        [&](QMessageBox* box) {
            seen << box->windowTitle() + QLatin1Char('|') + box->text();
            formats << box->textFormat();
            if (!screenshots.isEmpty())
                box->grab().save(QStringLiteral("%1/alert-%2-%3.png")
                                     .arg(screenshots, QTest::currentDataTag())
                                     .arg(seen.size()));
            box->button(QMessageBox::Ok)->click();
        },
        ModalDriver<QMessageBox>::Times::Every);
    m_clock = std::make_unique<ManualClock>(kNow);
    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);
    m_window->setClock(m_clock.get());
    m_window->show();
    QTRY_COMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), QStringLiteral("Trelvo|") +
                             store::alerttext::birthdayToday(name + QStringLiteral("    ")));
    QCOMPARE(seen.at(1), QStringLiteral("Trelvo|") + store::alerttext::eventInTwoDays(eventText));
    QCOMPARE(formats, QList<Qt::TextFormat>({Qt::PlainText, Qt::PlainText}));
    QTRY_VERIFY(!m_window->busy());
    QCOMPARE(m_window->Label4->text(), QStringLiteral("0"));
}

QTEST_MAIN(TestTrelvoMain)
#include "tst_trelvo_main.moc"
