#include "ULoans.h"
#include "Utrelvo.h"

#include "DBTableView.h"
#include "Component.h"
#include "FakeMessageBoxes.h"
#include "MainWindowData.h"
#include "ModalDriver.h"
#include "MessageBoxes.h"
#include "MaskedDateEdit.h"
#include "TestDatabase.h"
#include "WindowActivation.h"

#include "DataSet.h"
#include "DateTime.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Table.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

const QString kDeleteQuestion = QStringLiteral("You're about DELETING current row?");

} // namespace

class TestLoans : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnTheCurrentContactsLoans_data();
    void opensOnTheCurrentContactsLoans();
    void activationRunsOncePerShowing();
    void noCurrentContact();
    void captionShowsTheNameAsTyped();
    void newBeginsAnUnsavedLoanOfTheContactLentNow();
    void newThenDeleteDropsOnlyTheNewRow();
    void newThenShowAllSavesItFirst();
    void toggle_data();
    void toggle();
    void toggleComparesItsCaptionExactly();
    void deleteAnsweredNoStillRefreshesTheCounter();
    void deleteAnsweredYesRemovesTheRowFromTheFile();
    void deleteOnAnEmptyListReportsAndKeepsTheCounter();
    void closingLeavesFilteringOffAndSavesAPendingLoan_data();
    void closingLeavesFilteringOffAndSavesAPendingLoan();

    void gridShowsTheColumnsOfTheLoans();
    void whenCellShowsTheTimeOfDayAsItsToolTip();
    void personOfADeletedContactIsEmpty();
    void loanSavedByLeavingItsRowLeavesTheCounterAlone();
    void dateTypedThroughTheMaskLandsAsItsDayCount_data();
    void dateTypedThroughTheMaskLandsAsItsDayCount();
    void impossibleOrHalfTypedDateIsRefused_data();
    void impossibleOrHalfTypedDateIsRefused();
    void pastedLineBreakInWhatBecomesABlank();
    void tooLongWhatIsRefusedAndKeptTyped_data();
    void tooLongWhatIsRefusedAndKeptTyped();
    void typingIntoWhatStopsAtItsSize();
    void longNameEndsInAnEllipsis();
    void conflictingSaveAsksHowToGoOn_data();
    void conflictingSaveAsksHowToGoOn();
    void loanDeletedByAnotherProgram_data();
    void loanDeletedByAnotherProgram();
    void escapeTakesBackThePendingRowThenCloses();
    void closingWhileACellIsEditedSavesWhatWasTyped();
    void closingWithARefusedDateKeepsTheWindowOpen();

    void designSizeAndPlaces();
    void resizingMovesCloseAndGrowsTheGrid();
    void tabOrderAndEnterInTheGrid();
    void enterOnAFocusedButtonPressesIt_data();
    void enterOnAFocusedButtonPressesIt();
    void screenshotAtDesignSize();

    void loansCommandShowsTheWindowModallyAndDestroysIt();
    void closedByItsCloseBoxInTheAllLoansView();
    void mainCountersFollowTheWindowWhenItCloses_data();
    void mainCountersFollowTheWindowWhenItCloses();
    void deleteThroughTheRealConfirmationBox();

private:
    void selectContact(qint64 id);
    TfmLoans* openWindow();
    void closeWindow();
    template <typename T> T* child(const char* name) const;
    QString counter() const { return child<QLabel>("Label2")->text(); }
    void click(const char* button) {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    widgets::DBTableView* grid() const {
        return child<widgets::DBTableView>("cxGrid1DBTableView1");
    }
    QString cellText(int row, int column) const;
    QWidget* editCell(int row, int column);
    QLineEdit* openEditor() const;
    void typeIntoCell(int row, int column, const QString& keys);
    void leaveRowUpwards();
    std::unique_ptr<TFtrelvo> showMainWindow(qint64 contact);
    // Runs the Loans command and, inside its modal loop, the steps on the window it shows.
    void runLoansCommand(TFtrelvo& main, const std::function<void(TfmLoans*)>& steps);

    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<MainWindowData> m_owner;
    std::unique_ptr<TfmLoans> m_window;
    qint64 m_ana = 0;
    qint64 m_boris = 0;
    qint64 m_cyril = 0;
};

void TestLoans::initTestCase() {
    // As Trelvo sets them at start-up.
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    store::FormatSettings::setLongDateFormat(QStringLiteral("dd.MM.yyyy"));
}

void TestLoans::init() {
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_database = std::make_unique<TestDatabase>();
    m_ana = m_database->addContact({{"ime", "Ana"}, {"prezime", "Maria"}, {"familia", "Petrova"}});
    m_boris = m_database->addContact({{"ime", "Boris"}, {"familia", "Ivanov"}});
    m_cyril = m_database->addContact({{"ime", "Cyril"}});
    m_database->addLoan({{"what", "Umbrella"}, {"date_zaem", 45356.5}, {"client_ID", m_ana}});
    m_database->addLoan({{"what", "Book"}, {"date_zaem", 45357.0}, {"client_ID", m_ana}});
    m_database->addLoan({{"what", "Drill"}, {"date_zaem", 45358.0}, {"client_ID", m_boris}});
    m_database->addLoan({{"what", "Ladder"}, {"date_zaem", 45359.0}, {"client_ID", 999}});
    m_owner = std::make_unique<MainWindowData>();
}

void TestLoans::cleanup() {
    m_window.reset();
    m_owner.reset();
    m_database.reset();
    m_boxes.reset();
}

void TestLoans::selectContact(qint64 id) {
    store::DataSet* contacts = m_owner->tbldanni;
    for (contacts->First(); !contacts->Eof(); contacts->Next())
        if (contacts->FieldByName(QStringLiteral("id"))->AsInteger() == id)
            return;
    QFAIL("no such contact");
}

TfmLoans* TestLoans::openWindow() {
    m_window = std::make_unique<TfmLoans>(m_owner.get());
    m_window->open();
    if (!QTest::qWaitForWindowActive(m_window.get()))
        return nullptr;
    return m_window.get();
}

void TestLoans::closeWindow() {
    m_window->accept();
    m_window.reset();
}

template <typename T> T* TestLoans::child(const char* name) const {
    return component<T>(m_window.get(), QLatin1String(name));
}

QString TestLoans::cellText(int row, int column) const {
    return grid()->model()->index(row, column).data().toString();
}

// The open cell editor; a closed one lingers hidden until it is deleted.
QWidget* TestLoans::editCell(int row, int column) {
    const QModelIndex cell = grid()->model()->index(row, column);
    grid()->setFocus();
    grid()->setCurrentIndex(cell);
    grid()->edit(cell);
    QLineEdit* editor = openEditor();
    if (editor)
        editor->setFocus();
    return editor;
}

QLineEdit* TestLoans::openEditor() const {
    for (auto* editor : grid()->viewport()->findChildren<QLineEdit*>())
        if (editor->isVisible())
            return editor;
    return nullptr;
}

void TestLoans::typeIntoCell(int row, int column, const QString& keys) {
    QWidget* editor = editCell(row, column);
    QVERIFY(editor);
    static_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor());
}

void TestLoans::leaveRowUpwards() {
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Up);
}

void TestLoans::opensOnTheCurrentContactsLoans_data() {
    QTest::addColumn<int>("contact");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("loans");

    QTest::newRow("two loans") << 0 << "Loans - Ana Maria Petrova" << 2;
    QTest::newRow("one loan") << 1 << "Loans - Boris   Ivanov" << 1;
    QTest::newRow("no loans") << 2 << "Loans - Cyril    " << 0;
}

void TestLoans::opensOnTheCurrentContactsLoans() {
    QFETCH(int, contact);
    QFETCH(QString, caption);
    QFETCH(int, loans);

    const qint64 id = QList<qint64>{m_ana, m_boris, m_cyril}.at(contact);
    selectContact(id);
    QVERIFY(openWindow());

    QCOMPARE(m_window->windowTitle(), caption);
    QCOMPARE(counter(), QString::number(loans));
    QCOMPARE(m_owner->tblzaemi->Filter(), QStringLiteral("client_ID=%1").arg(id));
    QVERIFY(m_owner->tblzaemi->Filtered());
    QCOMPARE(m_owner->tblzaemi->RecordCount(), loans);
    QCOMPARE(child<QLabel>("DBText1")->text(), caption.mid(QStringLiteral("Loans - ").size()));
    QCOMPARE(child<QPushButton>("cxButton4")->text(), QStringLiteral("Show All"));
    QCOMPARE(QApplication::focusWidget(), child<QPushButton>("cxButton1"));

    // Opening again shows the same caption: it is made anew for every window.
    closeWindow();
    QVERIFY(openWindow());
    QCOMPARE(m_window->windowTitle(), caption);
}

void TestLoans::activationRunsOncePerShowing() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    QVERIFY(activateAfterAnother(m_window.get()));
    m_boxes->confirmAnswer = false;
    click("cxButton3");
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Loans - Ana Maria Petrova"));
}

void TestLoans::noCurrentContact() {
    m_database->execute(QStringLiteral("DELETE FROM danni"));
    m_owner->tbldanni->Refresh();
    QVERIFY(openWindow());

    QCOMPARE(m_owner->tblzaemi->Filter(), QStringLiteral("client_ID=0"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Loans - "));
    QCOMPARE(counter(), QStringLiteral("0"));
    click("cxButton2");
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Insert);
    QCOMPARE(m_owner->tblzaemi->FieldByName(QStringLiteral("client_ID"))->value(), QVariant(0));
}

void TestLoans::captionShowsTheNameAsTyped() {
    m_database->execute(QStringLiteral("UPDATE danni SET ime = 'Ana[*]' WHERE id = %1").arg(m_ana));
    m_owner->tbldanni->Refresh();
    selectContact(m_ana);
    QVERIFY(openWindow());
    m_window->setWindowModified(true);
    QCOMPARE(m_window->windowHandle()->title(), QStringLiteral("Loans - Ana[*] Maria Petrova"));
}

void TestLoans::newBeginsAnUnsavedLoanOfTheContactLentNow() {
    const QDateTime now(QDate(2026, 12, 24), QTime(14, 30, 15));
    m_owner->clock.set(now);
    selectContact(m_boris);
    QVERIFY(openWindow());
    click("cxButton2");

    store::DataSet* loans = m_owner->tblzaemi;
    QCOMPARE(loans->State(), store::DataSetState::Insert);
    QCOMPARE(loans->FieldByName(QStringLiteral("client_ID"))->AsInteger(), int(m_boris));
    const double lent = loans->FieldByName(QStringLiteral("date_zaem"))->AsDateTime();
    QCOMPARE(store::datetime::toLocalDateTime(lent), now);
    QVERIFY(loans->FieldByName(QStringLiteral("what"))->IsNull());
    QVERIFY(loans->FieldByName(QStringLiteral("date_back"))->IsNull());
    QCOMPARE(counter(), QStringLiteral("1"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);
}

void TestLoans::newThenDeleteDropsOnlyTheNewRow() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    click("cxButton2");
    m_boxes->confirmAnswer = true;
    click("cxButton3");

    QCOMPARE(m_boxes->questions, QStringList{kDeleteQuestion});
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Browse);
    QCOMPARE(counter(), QStringLiteral("2"));
    QCOMPARE(m_owner->tblzaemi->RecordCount(), 2);
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestLoans::newThenShowAllSavesItFirst() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    click("cxButton2");
    click("cxButton4");

    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 5);
    QCOMPARE(counter(), QStringLiteral("5"));
    QCOMPARE(child<QPushButton>("cxButton4")->text(), QStringLiteral("Filtered"));
    QVERIFY(!m_owner->tblzaemi->Filtered());
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Browse);
}

void TestLoans::toggle_data() {
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("count");

    QTest::newRow("once: all loans") << 1 << "Filtered" << false << "4";
    QTest::newRow("twice: the contact's again") << 2 << "Show All" << true << "2";
    QTest::newRow("three times") << 3 << "Filtered" << false << "4";
}

void TestLoans::toggle() {
    QFETCH(int, clicks);
    QFETCH(QString, caption);
    QFETCH(bool, filtered);
    QFETCH(QString, count);

    selectContact(m_ana);
    QVERIFY(openWindow());
    for (int i = 0; i < clicks; ++i)
        click("cxButton4");

    QCOMPARE(child<QPushButton>("cxButton4")->text(), caption);
    QCOMPARE(m_owner->tblzaemi->Filtered(), filtered);
    QCOMPARE(counter(), count);
    QCOMPARE(m_owner->tblzaemi->Filter(), QStringLiteral("client_ID=%1").arg(m_ana));
}

void TestLoans::toggleComparesItsCaptionExactly() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    click("cxButton4");
    child<QPushButton>("cxButton4")->setText(QStringLiteral("show all"));
    click("cxButton4");

    QVERIFY(m_owner->tblzaemi->Filtered());
    QCOMPARE(child<QPushButton>("cxButton4")->text(), QStringLiteral("Show All"));
    QCOMPARE(counter(), QStringLiteral("2"));
}

void TestLoans::deleteAnsweredNoStillRefreshesTheCounter() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    child<QLabel>("Label2")->setText(QStringLiteral("stale"));
    m_boxes->confirmAnswer = false;
    click("cxButton3");

    QCOMPARE(m_boxes->questions, QStringList{kDeleteQuestion});
    QCOMPARE(counter(), QStringLiteral("2"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);
}

void TestLoans::deleteAnsweredYesRemovesTheRowFromTheFile() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    const qint64 first = m_owner->tblzaemi->FieldByName(QStringLiteral("zaemi_ID"))->AsInteger();
    m_boxes->confirmAnswer = true;
    click("cxButton3");

    QCOMPARE(counter(), QStringLiteral("1"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 3);
    QVERIFY(!m_database->value(QStringLiteral("zaemi"), QStringLiteral("what"), first).isValid());
}

void TestLoans::deleteOnAnEmptyListReportsAndKeepsTheCounter() {
    selectContact(m_cyril);
    QVERIFY(openWindow());
    child<QLabel>("Label2")->setText(QStringLiteral("unchanged"));
    m_boxes->confirmAnswer = true;
    click("cxButton3");

    QCOMPARE(m_boxes->errors,
             QStringList{"tblzaemi: Cannot perform this operation on an empty dataset."});
    QCOMPARE(counter(), QStringLiteral("unchanged"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);
    QVERIFY(m_window->isVisible());
}

void TestLoans::closingLeavesFilteringOffAndSavesAPendingLoan_data() {
    QTest::addColumn<bool>("allLoans");
    QTest::newRow("filtered view") << false;
    QTest::newRow("all loans view") << true;
}

void TestLoans::closingLeavesFilteringOffAndSavesAPendingLoan() {
    QFETCH(bool, allLoans);

    selectContact(m_boris);
    QVERIFY(openWindow());
    if (allLoans)
        click("cxButton4");
    click("cxButton2");
    click("cxButton1");
    QVERIFY(!m_window->isVisible());
    m_window.reset();

    QVERIFY(!m_owner->tblzaemi->Filtered());
    QCOMPARE(m_owner->tblzaemi->Filter(), QStringLiteral("client_ID=%1").arg(m_boris));
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Browse);
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 5);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestLoans::gridShowsTheColumnsOfTheLoans() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    const QAbstractItemModel* model = grid()->model();
    QCOMPARE(model->columnCount(), 4);
    const QStringList captions{"What", "When", "Date Back", "person"};
    const QList<int> widths{340, 72, 71, 170};
    const QList<bool> editable{true, true, true, false};
    for (int column = 0; column < 4; ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), captions.at(column));
        QCOMPARE(grid()->horizontalHeader()->sectionSize(column), widths.at(column));
        QCOMPARE(bool(model->flags(model->index(0, column)) & Qt::ItemIsEditable),
                 editable.at(column));
    }
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(cellText(0, 0), QStringLiteral("Umbrella"));
    QCOMPARE(cellText(0, 3), QStringLiteral("Ana Maria Petrova"));
    QVERIFY(!grid()->isSortingEnabled());
    for (const char* name : {"cxGrid1", "cxGrid1Level1"})
        QVERIFY2(m_window->findChild<QWidget*>(QLatin1String(name)), name);
    for (const char* name : {"cxGrid1DBTableView1DBColumn1", "cxGrid1DBTableView1DBColumn3",
                             "cxGrid1DBTableView1DBColumn4", "cxGrid1DBTableView1DBColumn2"})
        QVERIFY2(m_window->findChild<QObject*>(QLatin1String(name)), name);
}

void TestLoans::whenCellShowsTheTimeOfDayAsItsToolTip() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    const QString lent = m_owner->tblzaemi->FieldByName(QStringLiteral("date_zaem"))->displayText();
    QVERIFY2(lent.startsWith(QStringLiteral("05.03.2024 ")), qPrintable(lent));

    const QRect cell = grid()->visualRect(grid()->model()->index(0, 1));
    QHelpEvent help(QEvent::ToolTip, cell.center(), grid()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid()->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), lent);
    QToolTip::hideText();
}

void TestLoans::personOfADeletedContactIsEmpty() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    click("cxButton4");
    QCOMPARE(grid()->model()->rowCount(), 4);
    QCOMPARE(cellText(2, 3), QStringLiteral("Boris   Ivanov"));
    QCOMPARE(cellText(3, 0), QStringLiteral("Ladder"));
    QCOMPARE(cellText(3, 3), QString());
}

void TestLoans::loanSavedByLeavingItsRowLeavesTheCounterAlone() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    click("cxButton2");
    QTRY_COMPARE(grid()->currentIndex().row(), 2);
    typeIntoCell(2, 0, QStringLiteral("Saw"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);

    leaveRowUpwards();
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Browse);
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 5);
    QCOMPARE(counter(), QStringLiteral("2"));

    m_boxes->confirmAnswer = false;
    click("cxButton3");
    QCOMPARE(counter(), QStringLiteral("3"));
    m_database->execute(QStringLiteral("DELETE FROM zaemi WHERE what <> 'Saw'"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 1);
}

void TestLoans::dateTypedThroughTheMaskLandsAsItsDayCount_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("Date Back, was not set") << 2 << "06032024" << QVariant(45357.0);
    QTest::newRow("Date Back, short parts") << 2 << "6.3.2024" << QVariant(45357.0);
    QTest::newRow("When, same day keeps the time") << 1 << "05032024" << QVariant(45356.5);
    QTest::newRow("When, another day keeps the time") << 1 << "01012025" << QVariant(45658.5);
    QTest::newRow("When, cleared") << 1 << "" << QVariant();
}

void TestLoans::dateTypedThroughTheMaskLandsAsItsDayCount() {
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QVariant, stored);

    selectContact(m_ana);
    QVERIFY(openWindow());
    const qint64 umbrella = m_owner->tblzaemi->FieldByName(QStringLiteral("zaemi_ID"))->AsInteger();
    QWidget* editor = editCell(0, column);
    QVERIFY(qobject_cast<widgets::MaskedDateEdit*>(editor));
    QCOMPARE(static_cast<QLineEdit*>(editor)->inputMask(), QStringLiteral("00.00.0000;_"));
    typeIntoCell(0, column, keys);
    QTest::keyClick(grid(), Qt::Key_Down);

    const QString name = column == 1 ? "date_zaem" : "date_back";
    QCOMPARE(m_database->value(QStringLiteral("zaemi"), name, umbrella), stored);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestLoans::impossibleOrHalfTypedDateIsRefused_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("31 February") << "31022024";
    QTest::newRow("year half-typed") << "050320";
    QTest::newRow("day alone") << "05";
}

void TestLoans::impossibleOrHalfTypedDateIsRefused() {
    QFETCH(QString, keys);

    selectContact(m_ana);
    QVERIFY(openWindow());
    const qint64 umbrella = m_owner->tblzaemi->FieldByName(QStringLiteral("zaemi_ID"))->AsInteger();
    QLineEdit* editor = static_cast<QLineEdit*>(editCell(0, 2));
    QVERIFY(editor);
    QTest::keyClicks(editor, keys);
    const QString typed = editor->displayText();
    QTest::keyClick(editor, Qt::Key_Return);

    QTRY_COMPARE(m_boxes->errors.size(), 1);
    QCOMPARE(m_boxes->errors.first(),
             QStringLiteral("'%1' is not a valid date. Type it as dd.mm.yyyy, or clear it to "
                            "leave the date not set.")
                 .arg(typed));
    QVERIFY(m_owner->tblzaemi->FieldByName(QStringLiteral("date_back"))->IsNull());
    // The cell is open again with what was typed, to correct it.
    QTRY_VERIFY(openEditor());
    editor = openEditor();
    QCOMPARE(editor->displayText(), typed);
    QCOMPARE(grid()->currentIndex(), grid()->model()->index(0, 2));

    editor->setFocus();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, QStringLiteral("07032024"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor());
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(m_database->value(QStringLiteral("zaemi"), QStringLiteral("date_back"), umbrella),
             QVariant(45358.0));
    QCOMPARE(m_boxes->errors.size(), 1);
}

void TestLoans::pastedLineBreakInWhatBecomesABlank() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    const qint64 umbrella = m_owner->tblzaemi->FieldByName(QStringLiteral("zaemi_ID"))->AsInteger();
    auto* editor = static_cast<QLineEdit*>(editCell(0, 0));
    QVERIFY(editor);
    editor->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("Red\numbrella\tlarge"));
    QTest::keySequence(editor, QKeySequence::Paste);
    QCOMPARE(editor->text(), QStringLiteral("Red umbrella large"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor());
    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(m_database->value(QStringLiteral("zaemi"), QStringLiteral("what"), umbrella),
             QVariant(QStringLiteral("Red umbrella large")));
}

void TestLoans::tooLongWhatIsRefusedAndKeptTyped_data() {
    QTest::addColumn<QString>("then"); // the button pressed while the cell holds the refused text
    QTest::newRow("Show All") << "cxButton4";
    QTest::newRow("New") << "cxButton2";
    QTest::newRow("Delete") << "cxButton3";
    QTest::newRow("Close") << "cxButton1";
}

// A What longer than its column is refused; the cell opens again with everything typed, and no
// later action saves the loan without it. Once it is short enough, it is saved. Typing stops at
// the column's size (below), so the text comes from another program that stored it longer: the
// cell takes it whole, and one character less is still too long.
void TestLoans::tooLongWhatIsRefusedAndKeptTyped() {
    QFETCH(QString, then);
    const QString stored = QStringLiteral("Saw ") + QString(201, u'x');
    const qint64 saw = m_database->addLoan({{"what", stored}, {"client_ID", m_boris}});
    m_owner->tblzaemi->Refresh();
    selectContact(m_boris);
    QVERIFY(openWindow());
    QLineEdit* editor = static_cast<QLineEdit*>(editCell(1, 0));
    QVERIFY(editor);
    QCOMPARE(editor->text(), stored);
    const QString typed = stored.chopped(1);
    editor->end(false);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(m_boxes->errors.size(), 1);
    QCOMPARE(m_boxes->errors,
             QStringList{QStringLiteral(
                 "tblzaemi: The value of 'what' is too long: 204 characters, at most 200.")});
    QTRY_VERIFY(openEditor());
    QCOMPARE(openEditor()->text(), typed);
    QCOMPARE(grid()->currentIndex(), grid()->model()->index(1, 0));

    m_boxes->confirmAnswer = true;
    click(qPrintable(then));
    QCOMPARE(m_boxes->errors.size(), 2);
    QVERIFY(m_boxes->questions.isEmpty());
    QVERIFY(m_window->isVisible());
    QCOMPARE(child<QPushButton>("cxButton4")->text(), QStringLiteral("Show All"));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 5);
    QCOMPARE(m_database->value(QStringLiteral("zaemi"), QStringLiteral("what"), saw).toString(),
             stored);
    QTRY_VERIFY(openEditor());
    editor = openEditor();
    QCOMPARE(editor->text(), typed);

    editor->setFocus();
    editor->end(false);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor());
    click("cxButton4");
    QCOMPARE(m_database->value(QStringLiteral("zaemi"), QStringLiteral("what"), saw).toString(),
             typed.chopped(4));
    QCOMPARE(m_boxes->errors.size(), 2);
}

// As in the editor's fields: the 201st character is not taken, and the cell says why at once.
void TestLoans::typingIntoWhatStopsAtItsSize() {
    selectContact(m_boris);
    QVERIFY(openWindow());
    click("cxButton2");
    QTRY_COMPARE(grid()->currentIndex().row(), 1);
    auto* editor = static_cast<QLineEdit*>(editCell(1, 0));
    QVERIFY(editor);
    const QString typed = QStringLiteral("Saw ") + QString(197, u'x');
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), typed.left(200));
    QCOMPARE(editor->toolTip(),
             QStringLiteral("201 characters do not fit: this field takes at most 200"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!openEditor());
    click("cxButton4");
    QVERIFY(m_boxes->errors.isEmpty());
    m_owner->tblzaemi->Last();
    QCOMPARE(m_owner->tblzaemi->FieldByName(QStringLiteral("what"))->AsWideString(),
             typed.left(200));
}

// A name wider than its label is not cut off mid-letter: it ends in "…", and its tool tip
// shows it whole.
void TestLoans::longNameEndsInAnEllipsis() {
    const QString part = QStringLiteral("Konstantinovna");
    const qint64 id =
        m_database->addContact({{"ime", part}, {"prezime", part}, {"familia", part + part}});
    m_owner->tbldanni->Refresh();
    selectContact(id);
    QVERIFY(openWindow());
    auto* name = child<QLabel>("DBText1");
    const QString whole = QStringList{part, part, part + part}.join(QLatin1Char(' '));
    QVERIFY2(name->text().endsWith(QStringLiteral("…")), qPrintable(name->text()));
    QVERIFY(whole.startsWith(name->text().chopped(1)));
    QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= name->contentsRect().width());
    QCOMPARE(name->toolTip(), whole);

    closeWindow();
    selectContact(m_ana);
    QVERIFY(openWindow());
    name = child<QLabel>("DBText1");
    QCOMPARE(name->text(), QStringLiteral("Ana Maria Petrova"));
    QVERIFY(name->toolTip().isEmpty());
}

void TestLoans::conflictingSaveAsksHowToGoOn_data() {
    QTest::addColumn<int>("answer"); // when the window closes
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("what"); // in the file afterwards
    QTest::newRow("keep my values")
        << int(widgets::ConflictAnswer::KeepMine) << true << "Red umbrella";
    QTest::newRow("take the other version")
        << int(widgets::ConflictAnswer::TakeTheirs) << true << "Parasol";
    QTest::newRow("back to editing")
        << int(widgets::ConflictAnswer::BackToEditing) << false << "Parasol";
}

// Another program changed the same loan meanwhile: leaving the row asks how to go on, and going
// back keeps the row with what was typed; closing asks again.
void TestLoans::conflictingSaveAsksHowToGoOn() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(QString, what);
    selectContact(m_ana);
    QVERIFY(openWindow());
    const qint64 umbrella = m_owner->tblzaemi->FieldByName(QStringLiteral("zaemi_ID"))->AsInteger();
    typeIntoCell(0, 0, QStringLiteral("Red umbrella"));
    m_database->execute(QStringLiteral("UPDATE zaemi SET what = 'Parasol' WHERE zaemi_ID = ?"),
                        {umbrella});

    QTest::keyClick(grid(), Qt::Key_Down);
    QCOMPARE(m_boxes->conflicts,
             QStringList{QStringLiteral(
                 "Another program changed the loan \"Umbrella\" since it was read, so what was "
                 "typed was not saved.\n\n"
                 "what: typed \"Red umbrella\"; in the file \"Parasol\"\n\n"
                 "Keep my values: save the fields typed here over the file's values; the other "
                 "program's changes to the fields not typed here stay.\n"
                 "Take the other version: drop what was typed and show the loan as the file "
                 "holds it now.\n"
                 "Back to editing: keep what was typed, unsaved, for now.")});
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Edit);
    QCOMPARE(cellText(0, 0), QStringLiteral("Red umbrella"));

    m_boxes->conflictAnswer = widgets::ConflictAnswer(answer);
    click("cxButton1");
    QCOMPARE(m_boxes->conflicts.size(), 2);
    QCOMPARE(m_window->isVisible(), !closes);
    if (!closes)
        QCOMPARE(cellText(0, 0), QStringLiteral("Red umbrella"));
    QCOMPARE(m_database->value(QStringLiteral("zaemi"), QStringLiteral("what"), umbrella),
             QVariant(what));
}

void TestLoans::loanDeletedByAnotherProgram_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("listed"); // the window's list afterwards
    QTest::newRow("delete anyway") << int(widgets::ConflictAnswer::KeepMine) << "Book";
    QTest::newRow("take the other version") << int(widgets::ConflictAnswer::TakeTheirs) << "Book";
    QTest::newRow("back") << int(widgets::ConflictAnswer::BackToEditing) << "Umbrella Book";
}

// Another program deleted the loan: Delete asks, and either answer but Back takes it off the
// list; a later Delete of the next loan works.
void TestLoans::loanDeletedByAnotherProgram() {
    QFETCH(int, answer);
    QFETCH(QString, listed);
    selectContact(m_ana);
    QVERIFY(openWindow());
    const qint64 umbrella = m_owner->tblzaemi->FieldByName(QStringLiteral("zaemi_ID"))->AsInteger();
    m_database->execute(QStringLiteral("DELETE FROM zaemi WHERE zaemi_ID = ?"), {umbrella});
    m_boxes->confirmAnswer = true;
    m_boxes->conflictAnswer = widgets::ConflictAnswer(answer);
    click("cxButton3");
    QCOMPARE(m_boxes->conflicts.size(), 1);
    QVERIFY2(m_boxes->conflicts.first().startsWith(
                 QStringLiteral("Another program deleted the loan \"Umbrella\" since it was "
                                "read, so it was not deleted.")),
             qPrintable(m_boxes->conflicts.first()));
    QVERIFY(m_boxes->errors.isEmpty());
    QStringList rows;
    for (int row = 0; row < grid()->model()->rowCount(); ++row)
        rows << cellText(row, 0);
    QCOMPARE(rows.join(QLatin1Char(' ')), listed);
    QCOMPARE(counter(), QString::number(listed.count(QLatin1Char(' ')) + 1));
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 3);
}

void TestLoans::escapeTakesBackThePendingRowThenCloses() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    typeIntoCell(0, 0, QStringLiteral("Red umbrella"));
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Edit);

    QTest::keyClick(grid(), Qt::Key_Escape);
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Browse);
    QCOMPARE(cellText(0, 0), QStringLiteral("Umbrella"));
    QVERIFY(m_window->isVisible());

    QTest::keyClick(grid(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);
}

void TestLoans::closingWhileACellIsEditedSavesWhatWasTyped() {
    selectContact(m_boris);
    QVERIFY(openWindow());
    click("cxButton2");
    QTRY_COMPARE(grid()->currentIndex().row(), 1);
    QWidget* editor = editCell(1, 0);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("Saw"));
    m_window->close(); // the close box

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 5);
    QCOMPARE(m_owner->tblzaemi->State(), store::DataSetState::Browse);
    m_owner->tblzaemi->Last();
    QCOMPARE(m_owner->tblzaemi->FieldByName(QStringLiteral("what"))->AsString(),
             QStringLiteral("Saw"));
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestLoans::closingWithARefusedDateKeepsTheWindowOpen() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    QWidget* editor = editCell(0, 2);
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("3102"));
    click("cxButton1");

    QVERIFY(m_window->isVisible());
    QTRY_COMPARE(m_boxes->errors.size(), 1);
    QTRY_VERIFY(openEditor());
    QLineEdit* retry = openEditor();
    QCOMPARE(retry->displayText(), QStringLiteral("31.02.____"));
    QVERIFY(m_owner->tblzaemi->FieldByName(QStringLiteral("date_back"))->IsNull());

    // Cleared, the date is "not set" and the window closes.
    retry->setFocus();
    retry->selectAll();
    QTest::keyClick(retry, Qt::Key_Delete);
    click("cxButton1");
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY(m_owner->tblzaemi->FieldByName(QStringLiteral("date_back"))->IsNull());
}

void TestLoans::designSizeAndPlaces() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    QCOMPARE(m_window->size(), QSize(674, 402));
    QVERIFY(m_window->minimumSize() != m_window->maximumSize());

    const QRect window = m_window->rect();
    for (const char* name : {"cxButton1", "cxButton2", "cxButton3", "cxButton4"})
        QCOMPARE(child<QPushButton>(name)->size(), QSize(75, 25));
    const QRect close = child<QPushButton>("cxButton1")->geometry();
    const QRect fresh = child<QPushButton>("cxButton2")->geometry();
    const QRect remove = child<QPushButton>("cxButton3")->geometry();
    const QRect toggle = child<QPushButton>("cxButton4")->geometry();
    QVERIFY(window.right() - close.right() < 16 && window.bottom() - close.bottom() < 16);
    QVERIFY(fresh.left() < 16 && remove.left() > fresh.right());
    QVERIFY(toggle.center().x() > window.width() / 3 && toggle.center().x() < window.width() / 2);
    for (const QRect& button : {close, fresh, remove, toggle})
        QCOMPARE(button.top(), close.top());

    const QRect name = child<QWidget>("DBText1")->geometry();
    QCOMPARE(name.width(), 273);
    QVERIFY(name.left() < 16 && name.top() < 16);
    QVERIFY(child<QLabel>("DBText1")->font().bold());
    const QRect total = child<QLabel>("Label1")->geometry();
    const QRect count = child<QLabel>("Label2")->geometry();
    QVERIFY(total.left() > window.width() * 2 / 3 && count.left() > total.right());
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Total :"));

    const QRect list = child<QWidget>("cxGrid1")->geometry();
    QVERIFY(list.top() > name.bottom() && list.bottom() < close.top());
    QVERIFY(list.left() < 16 && window.right() - list.right() < 16);
}

void TestLoans::resizingMovesCloseAndGrowsTheGrid() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    const QRect close = child<QPushButton>("cxButton1")->geometry();
    const QRect fresh = child<QPushButton>("cxButton2")->geometry();
    const QRect toggle = child<QPushButton>("cxButton4")->geometry();
    const QSize list = child<QWidget>("cxGrid1")->size();

    m_window->resize(874, 502);
    QTRY_COMPARE(child<QPushButton>("cxButton1")->geometry(), close.translated(200, 100));
    QCOMPARE(child<QPushButton>("cxButton2")->geometry(), fresh.translated(0, 100));
    QCOMPARE(child<QPushButton>("cxButton4")->geometry(), toggle.translated(0, 100));
    QCOMPARE(child<QWidget>("cxGrid1")->size(), list + QSize(200, 100));
}

void TestLoans::tabOrderAndEnterInTheGrid() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    QCOMPARE(QApplication::focusWidget(), child<QWidget>("cxButton1"));
    for (const char* next :
         {"cxButton2", "cxButton3", "cxGrid1DBTableView1", "cxButton4", "cxButton1"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
    }

    // Enter in the list is no click on a button.
    grid()->setFocus();
    QTest::keyClick(grid(), Qt::Key_Return);
    QVERIFY(m_window->isVisible());
}

void TestLoans::enterOnAFocusedButtonPressesIt_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("seen"); // what the press did
    QTest::newRow("New") << "cxButton2" << int(Qt::Key_Return) << "a new loan";
    QTest::newRow("Delete") << "cxButton3" << int(Qt::Key_Return) << "asked";
    QTest::newRow("Show All, keypad Enter") << "cxButton4" << int(Qt::Key_Enter) << "Filtered";
    QTest::newRow("Close") << "cxButton1" << int(Qt::Key_Return) << "closed";
}

void TestLoans::enterOnAFocusedButtonPressesIt() {
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, seen);
    selectContact(m_ana);
    QVERIFY(openWindow());
    auto* pressed = child<QPushButton>(qPrintable(button));
    pressed->setFocus();
    QTest::keyClick(pressed, Qt::Key(key));
    QString result;
    if (!m_window->isVisible())
        result = QStringLiteral("closed");
    else if (m_owner->tblzaemi->State() == store::DataSetState::Insert)
        result = QStringLiteral("a new loan");
    else if (!m_boxes->questions.isEmpty())
        result = QStringLiteral("asked");
    else
        result = child<QPushButton>("cxButton4")->text();
    QCOMPARE(result, seen);
}

void TestLoans::screenshotAtDesignSize() {
    selectContact(m_ana);
    QVERIFY(openWindow());
    QCOMPARE(m_window->size(), QSize(674, 402));
    const QString path = QDir::temp().filePath(QStringLiteral("trelvo-loans.png"));
    QVERIFY(m_window->grab().save(path));
    qInfo("Loans window at design size: %s", qPrintable(path));
}

std::unique_ptr<TFtrelvo> TestLoans::showMainWindow(qint64 contact) {
    auto main = std::make_unique<TFtrelvo>();
    main->show();
    if (!QTest::qWaitForWindowActive(main.get()))
        return nullptr;
    // The first activation scans every contact, leaving the last one current; then one is chosen.
    const auto* scanned = main->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    if (!QTest::qWaitFor([&] { return scanned->maximum() == 3 && scanned->value() == 3; }))
        return nullptr;
    store::DataSet* contacts = main->tbldanni;
    for (contacts->First(); !contacts->Eof(); contacts->Next())
        if (contacts->FieldByName(QStringLiteral("id"))->AsInteger() == contact)
            break;
    return main;
}

void TestLoans::runLoansCommand(TFtrelvo& main, const std::function<void(TfmLoans*)>& steps) {
    const ModalDriver<TfmLoans> loans(steps);
    main.findChild<QAction*>(QStringLiteral("Action5"))->trigger();
    QCOMPARE(loans.acted(), 1);
}

void TestLoans::loansCommandShowsTheWindowModallyAndDestroysIt() {
    const auto main = showMainWindow(m_ana);
    QVERIFY(main);
    QPointer<TfmLoans> shown;
    for (int showing = 0; showing < 2; ++showing) {
        runLoansCommand(*main, [&](TfmLoans* window) {
            shown = window;
            QCOMPARE(fmLoans, window);
            QCOMPARE(window->parentWidget(), main.get());
            QVERIFY(window->isModal());
            QVERIFY(!main->isEnabled() || QApplication::activeModalWidget() == window);
            QCOMPARE(window->windowTitle(), QStringLiteral("Loans - Ana Maria Petrova"));
            QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Label2"))->text(),
                     QStringLiteral("2"));
            QVERIFY(main->tblzaemi->Filtered());
            if (showing == 1)
                QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cxButton4")),
                                  Qt::LeftButton);
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cxButton1")),
                              Qt::LeftButton);
        });
        QTRY_VERIFY(shown.isNull());
        QVERIFY(!main->tblzaemi->Filtered());
        QCOMPARE(main->tblzaemi->Filter(), QStringLiteral("client_ID=%1").arg(m_ana));
    }
}

void TestLoans::mainCountersFollowTheWindowWhenItCloses_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("total");
    QTest::newRow("nothing changed") << ""
                                     << "2"
                                     << "4";
    QTest::newRow("a new loan") << "cxButton2"
                                << "3"
                                << "5";
    QTest::newRow("a deleted loan") << "cxButton3"
                                    << "1"
                                    << "3";
}

void TestLoans::mainCountersFollowTheWindowWhenItCloses() {
    QFETCH(QString, button);
    QFETCH(QString, current);
    QFETCH(QString, total);
    const auto main = showMainWindow(m_ana);
    QVERIFY(main);
    QCOMPARE(main->Label2->text(), QStringLiteral("2"));
    QCOMPARE(main->Label4->text(), QStringLiteral("4"));
    m_boxes->confirmAnswer = true;
    runLoansCommand(*main, [&](TfmLoans* window) {
        if (!button.isEmpty())
            QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cxButton1")),
                          Qt::LeftButton);
    });
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), total.toInt());
    QCOMPARE(main->Label2->text(), current);
    QCOMPARE(main->Label4->text(), total);
}

void TestLoans::closedByItsCloseBoxInTheAllLoansView() {
    const auto main = showMainWindow(m_cyril);
    QVERIFY(main);
    runLoansCommand(*main, [&](TfmLoans* window) {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cxButton4")),
                          Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cxButton2")),
                          Qt::LeftButton);
        QCOMPARE(main->tblzaemi->State(), store::DataSetState::Insert);
        window->close();
    });
    QCOMPARE(main->tblzaemi->State(), store::DataSetState::Browse);
    QVERIFY(!main->tblzaemi->Filtered());
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 5);
    QVERIFY(m_boxes->errors.isEmpty());
}

// The real box: "Confirm", the question icon, Yes and No with Yes the default; Escape answers No.
void TestLoans::deleteThroughTheRealConfirmationBox() {
    m_boxes.reset();
    const auto main = showMainWindow(m_boris);
    QVERIFY(main);
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool yesIsDefault = false;
    runLoansCommand(*main, [&](TfmLoans* window) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("Label2"));
        label->setText(QStringLiteral("stale"));
        const ModalDriver<QMessageBox> confirmation([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            yesIsDefault = box->defaultButton() == box->button(QMessageBox::Yes);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cxButton3")),
                          Qt::LeftButton);
        QCOMPARE(label->text(), QStringLiteral("1"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Loans - Boris   Ivanov"));
        window->accept();
    });
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(text, kDeleteQuestion);
    QCOMPARE(icon, QMessageBox::Question);
    QVERIFY(yesIsDefault);
    QCOMPARE(m_database->count(QStringLiteral("zaemi")), 4);
}

QTEST_MAIN(TestLoans)
#include "tst_trelvo_loans.moc"
