#include "UStartup.h"
#include "Utrelvo.h"

#include "FakeMessageBoxes.h"
#include "ManualClock.h"
#include "StartedMainWindow.h"
#include "TestDatabase.h"

#include "DBTableView.h"

#include "DataSet.h"
#include "DateTime.h"
#include "Field.h"
#include "FormatSettings.h"
#include "NarrowText.h"
#include "Table.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0));

double day(int year, int month, int dayOfMonth) {
    return store::datetime::fromDate(QDate(year, month, dayOfMonth));
}

} // namespace

class TestTrelvoMainPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void memoShowsTheContact_data();
    void memoShowsTheContact();
    void newUnsavedRowShowsEmptyLinesAndCountsLoansOfZero();
    void emptyTableShowsEmptyLines();
    void countersWithAndWithoutLoansFilter_data();
    void countersWithAndWithoutLoansFilter();
    void busyFlagTurnsDataChangesAwayButNotClicks();
    void panelFollowsMovesAndEdits();
    void deletingShowsTheNextContact();
    void refreshSettlesAPendingLoan();
    void eventLinesUseTheNarrowCharacterSet();
    void panelShowsTheCurrentContactAfterAScan_data();
    void panelShowsTheCurrentContactAfterAScan();
    void memoShowsItsFirstLineAfterARefresh();
    void tabInTheMemoMovesTheFocus();

private:
    void start();
    void clickCell(int row, int column);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<TFtrelvo> m_window;
    QTemporaryDir m_runtime;
};

void TestTrelvoMainPanel::initTestCase() {
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestTrelvoMainPanel::cleanup() {
    m_window.reset();
    m_boxes.reset();
    m_clock.reset();
    m_db.reset();
    store::NarrowText::setCodeset({});
    store::FormatSettings::resetToSystem();
}

void TestTrelvoMainPanel::start() {
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_clock = std::make_unique<ManualClock>(kNow);
    m_window = startMainWindow(m_clock.get());
    QVERIFY(m_window);
    QTRY_VERIFY(
        m_window->findChild<QObject*>(QStringLiteral("ProgressBar1"))->property("value").toInt() ==
        m_window->tbldanni->RecordCount());
}

void TestTrelvoMainPanel::clickCell(int row, int column) {
    auto* view = m_window->findChild<widgets::DBTableView*>(QStringLiteral("cxGrid1DBTableView1"));
    QCoreApplication::processEvents(); // the view catches up with the cursor
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void TestTrelvoMainPanel::memoShowsTheContact_data() {
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("memo");
    QTest::newRow("no dates") << QVariantMap{{"adres", "Main St 1"},
                                             {"tel", "111"},
                                             {"tel2", "333"},
                                             {"other", "friend"},
                                             {"ts1", "unset date, no line"}}
                              << "Adress: Main St 1\nphones: {111} / {} / {333}\nOther: friend";
    QTest::newRow("every date")
        << QVariantMap{{"rd", day(1980, 3, 5)},
                       {"adres", "A"},
                       {"tel", "1"},
                       {"tel1", "2"},
                       {"tel2", "3"},
                       {"other", "O"},
                       {"timer1", day(2024, 4, 7)},
                       {"ts1", "one"},
                       {"timer2", day(2025, 1, 2)},
                       {"ts2", "two"},
                       {"timer3", day(2026, 12, 31)},
                       {"ts3", "three"},
                       {"timer4", day(2027, 10, 9) + 0.75},
                       {"ts4", "four"}}
        << "Born: 05.03.1980\nAdress: A\nphones: {1} / {2} / {3}\nOther: O\n"
           "Timer1: one - 07.04.2024\nTimer2: two - 02.01.2025\nTimer3: three - 31.12.2026\n"
           "Timer4: four - 09.10.2027";
    QTest::newRow("only timer3")
        << QVariantMap{{"timer3", day(2024, 4, 7)}, {"ts3", "party"}, {"ts2", "no date"}}
        << "Adress: \nphones: {} / {} / {}\nOther: \nTimer3: party - 07.04.2024";
    QTest::newRow("event without text")
        << QVariantMap{{"timer1", day(2024, 4, 7)}}
        << "Adress: \nphones: {} / {} / {}\nOther: \nTimer1:  - 07.04.2024";
    QTest::newRow("birth date with a time of day")
        << QVariantMap{{"rd", day(1980, 3, 5) + 0.5}}
        << "Born: 05.03.1980\nAdress: \nphones: {} / {} / {}\nOther: ";
    QTest::newRow("texts where dates belong are not set")
        << QVariantMap{{"rd", "31.02.2024"}, {"timer1", "soon"}, {"ts1", "party"}}
        << "Adress: \nphones: {} / {} / {}\nOther: ";
    QTest::newRow("two-line address and note")
        << QVariantMap{{"adres", "Elm 2\nSofia"}, {"other", "line one\nline two"}}
        << "Adress: Elm 2\nSofia\nphones: {} / {} / {}\nOther: line one\nline two";
}

void TestTrelvoMainPanel::memoShowsTheContact() {
    QFETCH(QVariantMap, columns);
    QFETCH(QString, memo);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "First"}});
    m_db->addContact(columns);
    start();
    // The scan left the cursor on the second contact, and the panel shows it.
    QCOMPARE(m_window->Memo1->toPlainText(), memo);
    clickCell(1, 1);
    QCOMPARE(m_window->Memo1->toPlainText(), memo);
    // A data change refreshes the same way.
    m_window->tbldanni->First();
    m_window->tbldanni->Next();
    QCOMPARE(m_window->Memo1->toPlainText(), memo);
}

void TestTrelvoMainPanel::newUnsavedRowShowsEmptyLinesAndCountsLoansOfZero() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"adres", "Main"}});
    m_db->addLoan({{"what", "a"}, {"client_ID", 0}});
    m_db->addLoan({{"what", "b"}, {"client_ID", 0}});
    m_db->addLoan({{"what", "c"}, {"client_ID", 1}});
    start();
    m_window->tbldanni->Append();
    QCOMPARE(m_window->Memo1->toPlainText(),
             QStringLiteral("Adress: \nphones: {} / {} / {}\nOther: "));
    QCOMPARE(m_window->Label2->text(), QStringLiteral("2"));
    QCOMPARE(m_window->Label4->text(), QStringLiteral("3"));
    // Typing into the new row refreshes behind the editor.
    m_window->tbldanniadres->setAsString(QStringLiteral("New St"));
    QCOMPARE(m_window->Memo1->toPlainText(),
             QStringLiteral("Adress: New St\nphones: {} / {} / {}\nOther: "));
}

void TestTrelvoMainPanel::emptyTableShowsEmptyLines() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addLoan({{"what", "a"}, {"client_ID", 0}});
    m_db->addLoan({{"what", "b"}, {"client_ID", 4}});
    start();
    QCOMPARE(m_window->Memo1->toPlainText(),
             QStringLiteral("Adress: \nphones: {} / {} / {}\nOther: "));
    QCOMPARE(m_window->Label2->text(), QStringLiteral("1"));
    QCOMPARE(m_window->Label4->text(), QStringLiteral("2"));
}

void TestTrelvoMainPanel::countersWithAndWithoutLoansFilter_data() {
    QTest::addColumn<QString>("filterBefore");
    QTest::addColumn<QString>("total");
    QTest::newRow("loans unfiltered") << QString() << "4";
    QTest::newRow("loans filtered to another contact") << "client_ID=2"
                                                       << "1";
    QTest::newRow("loans filtered to this contact") << "client_ID=1"
                                                    << "3";
}

void TestTrelvoMainPanel::countersWithAndWithoutLoansFilter() {
    QFETCH(QString, filterBefore);
    QFETCH(QString, total);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}});
    m_db->addContact({{"ime", "Boris"}});
    for (int loan = 0; loan < 3; ++loan)
        m_db->addLoan({{"what", QStringLiteral("a%1").arg(loan)}, {"client_ID", 1}});
    m_db->addLoan({{"what", "b"}, {"client_ID", 2}});
    start();
    m_window->tbldanni->First();
    if (!filterBefore.isEmpty()) {
        m_window->tblzaemi->setFilter(filterBefore);
        m_window->tblzaemi->setFiltered(true);
    }
    m_window->cxGrid1DBTableView1CellClick();
    QCOMPARE(m_window->Label4->text(), total);
    QCOMPARE(m_window->Label2->text(), QStringLiteral("3"));
    QVERIFY(!m_window->tblzaemi->Filtered());
    QCOMPARE(m_window->tblzaemi->Filter(), QStringLiteral("client_ID=1"));
    QCOMPARE(m_window->tblzaemi->RecordCount(), 4);
    QCOMPARE(m_window->tblzaemi->currentVisibleRow(), 0);
}

void TestTrelvoMainPanel::busyFlagTurnsDataChangesAwayButNotClicks() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"adres", "first"}, {"rd", day(1990, 6, 15)}});
    m_db->addContact({{"ime", "Boris"}, {"adres", "second"}});
    m_db->addContact({{"ime", "Cveta"}, {"adres", "third"}});
    QStringList memoDuringScan;
    QStringList memoAfterClick;
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_boxes->onAlert = [&](const QString&) {
        Ftrelvo->tbldanni->Last(); // a data change while busy: turned away
        memoDuringScan << Ftrelvo->Memo1->toPlainText().section(QLatin1Char('\n'), 0, 1);
        Ftrelvo->cxGrid1DBTableView1CellClick(); // a click: refreshes
        memoAfterClick << Ftrelvo->Memo1->toPlainText().section(QLatin1Char('\n'), 0, 0);
        Ftrelvo->tbldanni->First();
    };
    auto boxes = std::move(m_boxes);
    m_clock = std::make_unique<ManualClock>(kNow);
    m_window = trelvo::createMainWindow();
    QVERIFY(m_window);
    m_window->setClock(m_clock.get());
    m_window->show();
    QTRY_COMPARE(boxes->alerts.size(), 1);
    QCOMPARE(memoDuringScan, QStringList({"Born: 15.06.1990\nAdress: first"}));
    QCOMPARE(memoAfterClick, QStringList({"Adress: third"}));
    QVERIFY(!m_window->busy());
    m_window->tbldanni->First();
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Born: 15.06.1990")));
}

void TestTrelvoMainPanel::panelFollowsMovesAndEdits() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"adres", "first"}});
    m_db->addContact({{"ime", "Boris"}, {"adres", "second"}});
    start();
    m_window->tbldanni->First();
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: first")));
    m_window->tbldanniother->setAsString(QStringLiteral("typed"));
    QVERIFY(m_window->Memo1->toPlainText().endsWith(QStringLiteral("Other: typed")));
    m_window->tbldanni->Cancel();
    QVERIFY(m_window->Memo1->toPlainText().endsWith(QStringLiteral("Other: ")));
    // What the user types into the memo is not kept.
    m_window->Memo1->setPlainText(QStringLiteral("scribble"));
    m_window->tbldanni->Next();
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: second")));
}

void TestTrelvoMainPanel::deletingShowsTheNextContact() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"adres", "first"}});
    m_db->addContact({{"ime", "Boris"}, {"adres", "second"}});
    start();
    m_window->tbldanni->First();
    m_boxes->confirmAnswer = true;
    m_window->findChild<QAction*>(QStringLiteral("Action6"))->trigger();
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: second")));
    m_window->findChild<QAction*>(QStringLiteral("Action6"))->trigger();
    QCOMPARE(m_window->Memo1->toPlainText(),
             QStringLiteral("Adress: \nphones: {} / {} / {}\nOther: "));
    // Deleting from the empty list is an error in the box, and nothing else happens.
    m_window->findChild<QAction*>(QStringLiteral("Action6"))->trigger();
    QCOMPARE(m_boxes->errors,
             QStringList({"tbldanni: Cannot perform this operation on an empty dataset."}));
}

void TestTrelvoMainPanel::refreshSettlesAPendingLoan() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}});
    start();
    m_window->tblzaemi->Append();
    m_window->tblzaemiwhat->setAsString(QStringLiteral("umbrella"));
    m_window->tblzaemiclient_ID->setAsInteger(1);
    m_window->cxGrid1DBTableView1CellClick();
    QCOMPARE(m_db->count(QStringLiteral("zaemi")), 1);
    QCOMPARE(m_window->Label2->text(), QStringLiteral("1"));
    QCOMPARE(m_window->Label4->text(), QStringLiteral("0")); // counted before the filter saved it
}

void TestTrelvoMainPanel::eventLinesUseTheNarrowCharacterSet() {
    store::NarrowText::setCodeset("CP1251");
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"},
                      {"tel", QStringLiteral("\u0442\u0435\u043B \u00E9")},
                      {"timer1", day(2024, 4, 7)},
                      {"ts1", QStringLiteral("\u0420\u043E\u0436\u0434\u0435\u043D \u4E2D")}});
    start();
    QCOMPARE(m_window->Memo1->toPlainText(),
             QStringLiteral("Adress: \nphones: {\u0442\u0435\u043B ?} / {} / {}\nOther: \n"
                            "Timer1: \u0420\u043E\u0436\u0434\u0435\u043D ? - 07.04.2024"));
}

void TestTrelvoMainPanel::panelShowsTheCurrentContactAfterAScan_data() {
    QTest::addColumn<bool>("checkEvents");
    QTest::newRow("first scan") << false;
    QTest::newRow("Check events") << true;
}

void TestTrelvoMainPanel::panelShowsTheCurrentContactAfterAScan() {
    QFETCH(bool, checkEvents);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"adres", "first"}});
    m_db->addContact({{"ime", "Boris"}, {"adres", "second"}});
    m_db->addContact({{"ime", "Cveta"}, {"adres", "third"}});
    m_db->addLoan({{"what", "a"}, {"client_ID", 1}});
    m_db->addLoan({{"what", "b"}, {"client_ID", 1}});
    m_db->addLoan({{"what", "c"}, {"client_ID", 3}});
    start();
    if (checkEvents) {
        clickCell(0, 1);
        QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: first")));
        m_window->findChild<QAction*>(QStringLiteral("Action3"))->trigger();
    }
    QCOMPARE(m_window->tbldanniime->AsString(), QStringLiteral("Cveta"));
    QVERIFY(m_window->Memo1->toPlainText().startsWith(QStringLiteral("Adress: third")));
    QCOMPARE(m_window->Label2->text(), QStringLiteral("1"));
    QCOMPARE(m_window->Label4->text(), QStringLiteral("3"));
}

void TestTrelvoMainPanel::memoShowsItsFirstLineAfterARefresh() {
    QStringList lines;
    for (int line = 1; line <= 60; ++line)
        lines << QStringLiteral("note line %1").arg(line);
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}, {"rd", day(1980, 3, 5)}, {"other", lines.join('\n')}});
    m_db->addContact({{"ime", "Boris"}, {"other", lines.join('\n')}});
    start();
    QPlainTextEdit* memo = m_window->Memo1;
    for (int row : {0, 1}) {
        clickCell(row, 1);
        QCoreApplication::processEvents();
        QVERIFY(memo->verticalScrollBar()->maximum() > 0);
        QCOMPARE(memo->verticalScrollBar()->value(), 0);
        QCOMPARE(memo->cursorForPosition(QPoint(0, 0)).blockNumber(), 0);
    }
    QVERIFY(memo->toPlainText().startsWith(QStringLiteral("Adress: \n")));
}

void TestTrelvoMainPanel::tabInTheMemoMovesTheFocus() {
    m_db = std::make_unique<TestDatabase>();
    m_db->addContact({{"ime", "Ana"}});
    start();
    QPlainTextEdit* memo = m_window->Memo1;
    const QString before = memo->toPlainText();
    memo->setFocus();
    QTRY_VERIFY(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Tab);
    QVERIFY(!memo->hasFocus());
    QCOMPARE(memo->toPlainText(), before);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(memo->hasFocus());
}

QTEST_MAIN(TestTrelvoMainPanel)
#include "tst_trelvo_main_panel.moc"
