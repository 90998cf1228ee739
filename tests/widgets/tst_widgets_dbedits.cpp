#include "DBDateEdit.h"
#include "DBMemo.h"
#include "DBTextEdit.h"
#include "DateEntryFormat.h"
#include "FieldLink.h"
#include "ManualClock.h"

#include "Connection.h"
#include "DataSource.h"
#include "DateTime.h"
#include "FakeMessageBoxes.h"
#include "Field.h"
#include "FormatSettings.h"
#include "Schema.h"
#include "Table.h"
#include "TestDatabase.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using store::DataSetState;
using widgets::DBDateEdit;
using widgets::DBMemo;
using widgets::DBTextEdit;
using widgets::FieldLink;

namespace {

double day(int year, int month, int dayOfMonth) {
    return store::datetime::fromDate(QDate(year, month, dayOfMonth));
}

// Types over a date as a user does: select everything, then the keys.
void retype(DBDateEdit* edit, const QString& keys) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, keys);
}

// Typing any character, also those without a key of their own (QTest::keyClicks takes ASCII).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// The bound controls over the real contacts table of a fresh database.
class TestDBEdits : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textFollowsTheCurrentRow();
    void typingWritesIntoTheRow_data();
    void typingWritesIntoTheRow();
    void typingOnAnEmptyTableBeginsANewRow();
    void lengthIsLimitedToTheFieldSize_data();
    void lengthIsLimitedToTheFieldSize();
    void pasteIsTakenWholeOrRefusedWhole_data();
    void pasteIsTakenWholeOrRefusedWhole();
    void closedDataSetShowsNothingAndTakesNoInput();
    void refusedWriteShowsTheErrorAndKeepsTheText();
    void memoShowsLinesAndTabMovesOn();
    void memoTypingWritesIntoTheRow();

    void dateShowsInTheEntryPattern();
    void typedDateLandsAsItsDayCount_data();
    void typedDateLandsAsItsDayCount();
    void badDateNeverReachesTheRow_data();
    void badDateNeverReachesTheRow();
    void halfTypedDateIsFlaggedOnlyAfterLeaving();
    void clearedDateMeansNotSet();
    void dateFollowsTheProgramsDateFormat();
    void entryPatternOfDisplayPatterns_data();
    void entryPatternOfDisplayPatterns();
    void calendarOpensAndPicksADate_data();
    void calendarOpensAndPicksADate();
    void unsetDateOpensTheCalendarOnTheClocksToday();
    void calendarStaysOnTheScreen_data();
    void calendarStaysOnTheScreen();

    void untakenInputSurvivesOtherNoticesButNotAMove();
    void commitAllBringsTheFailingFieldForward();

private:
    template <typename Edit> Edit* bound(const QString& field) {
        auto* edit = new Edit(m_window.get());
        m_window->layout()->addWidget(edit);
        edit->setDataField(field);
        edit->setDataSource(m_dataSource.get());
        edit->show();
        return edit;
    }
    void openTable();

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<store::Connection> m_connection;
    std::unique_ptr<store::Table> m_table;
    std::unique_ptr<store::DataSource> m_dataSource;
    std::unique_ptr<QWidget> m_window;
};

void TestDBEdits::init() {
    m_database = std::make_unique<TestDatabase>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    widgets::DateEntryFormat::instance().recompute();
    m_window = std::make_unique<QWidget>();
    new QVBoxLayout(m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestDBEdits::openTable() {
    m_connection = std::make_unique<store::Connection>(QStringLiteral("ADOConnection1"));
    m_connection->open(QString::fromLatin1(store::schema::kDatabaseFileName),
                       QString::fromLatin1(TestDatabase::kPassword));
    m_table = std::make_unique<store::Table>(QStringLiteral("tbldanni"), m_connection.get(),
                                             QString::fromLatin1(store::schema::kContactsTable),
                                             store::schema::contactColumns());
    m_table->Open();
    m_dataSource = std::make_unique<store::DataSource>(QStringLiteral("DataSource1"));
    m_dataSource->setDataSet(m_table.get());
}

void TestDBEdits::cleanup() {
    m_window.reset();
    m_dataSource.reset();
    m_table.reset();
    m_connection.reset();
    m_boxes.reset();
    m_database.reset();
    store::FormatSettings::resetToSystem();
}

void TestDBEdits::textFollowsTheCurrentRow() {
    m_database->addContact({{"ime", "Ana"}, {"tel", "111"}});
    m_database->addContact({{"ime", "Boris"}});
    openTable();
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    auto* phone = bound<DBTextEdit>(QStringLiteral("tel"));
    QCOMPARE(name->text(), QStringLiteral("Ana"));
    QCOMPARE(phone->text(), QStringLiteral("111"));

    m_table->Next();
    QCOMPARE(name->text(), QStringLiteral("Boris"));
    QCOMPARE(phone->text(), QString());

    m_table->FieldByName(QStringLiteral("ime"))->setValue(QStringLiteral("Bob"));
    QCOMPARE(name->text(), QStringLiteral("Bob"));

    m_table->Cancel();
    QCOMPARE(name->text(), QStringLiteral("Boris"));
}

void TestDBEdits::typingWritesIntoTheRow_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("first name") << "ime";
    QTest::newRow("phone") << "tel";
    QTest::newRow("event text") << "ts4";
}

void TestDBEdits::typingWritesIntoTheRow() {
    QFETCH(QString, field);
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"tel", "111"}, {"ts4", "x"}});
    openTable();
    auto* edit = bound<DBTextEdit>(field);
    auto* other = bound<DBTextEdit>(QStringLiteral("familia"));
    QCOMPARE(m_table->State(), DataSetState::Browse);

    edit->setFocus();
    edit->end(false);
    typeText(edit, QStringLiteral("Ž9"));
    const QString typed = edit->text();
    QVERIFY(typed.endsWith(QStringLiteral("Ž9")));
    QCOMPARE(m_table->State(), DataSetState::Edit);
    QCOMPARE(m_table->FieldByName(field)->AsWideString(), typed);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(other->text(), QString());

    m_table->Post();
    QCOMPARE(m_database->value(QStringLiteral("danni"), field, id).toString(), typed);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestDBEdits::typingOnAnEmptyTableBeginsANewRow() {
    openTable();
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    auto* phone = bound<DBTextEdit>(QStringLiteral("tel"));
    QVERIFY(!name->isReadOnly());

    QTest::keyClicks(name, QStringLiteral("Ana"));
    QCOMPARE(m_table->State(), DataSetState::Insert);
    QCOMPARE(name->text(), QStringLiteral("Ana"));
    QCOMPARE(m_table->FieldByName(QStringLiteral("ime"))->AsWideString(), QStringLiteral("Ana"));
    QTest::keyClicks(phone, QStringLiteral("5"));

    m_table->Post();
    QCOMPARE(m_database->count(QStringLiteral("danni")), 1);
    QCOMPARE(m_table->FieldByName(QStringLiteral("tel"))->AsWideString(), QStringLiteral("5"));
}

void TestDBEdits::lengthIsLimitedToTheFieldSize_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("size");
    QTest::newRow("first name") << "ime" << 200;
    QTest::newRow("phone") << "tel2" << 50;
    QTest::newRow("event text") << "ts1" << 200;
}

void TestDBEdits::lengthIsLimitedToTheFieldSize() {
    QFETCH(QString, field);
    QFETCH(int, size);
    m_database->addContact({});
    openTable();
    auto* edit = bound<DBTextEdit>(field);
    edit->setFocus();
    QTest::keyClicks(edit, QString(size - 1, u'x'));
    QCOMPARE(edit->toolTip(), QString());
    QTest::keyClicks(edit, QString(6, u'x'));
    QCOMPARE(edit->text().size(), size);
    QCOMPARE(m_table->FieldByName(field)->AsWideString(), QString(size, u'x'));
    QVERIFY(m_boxes->errors.isEmpty());
    // Typing stops at the limit, and the field says why.
    QCOMPARE(edit->toolTip(),
             QStringLiteral("%1 characters do not fit: this field takes at most %2")
                 .arg(size + 1)
                 .arg(size));
    QCOMPARE(edit->palette().color(QPalette::Text), QColor(Qt::red));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->toolTip(), QString());
    QVERIFY(edit->palette().color(QPalette::Text) != QColor(Qt::red));
}

void TestDBEdits::pasteIsTakenWholeOrRefusedWhole_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("taken"); // the field's text and the row's value afterwards
    QTest::addColumn<QString>("reason");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two units
    QTest::newRow("250 letters into First Name")
        << "ime" << QString(250, u'a') << "Ana"
        << "250 characters do not fit: this field takes at most 200";
    QTest::newRow("51 digits into a phone")
        << "tel" << QString(51, u'5') << "Ana"
        << "51 characters do not fit: this field takes at most 50";
    QTest::newRow("150 emoji into First Name")
        << "ime" << emoji.repeated(150) << emoji.repeated(150) << "";
    QTest::newRow("200 emoji and a letter into an event text")
        << "ts1" << emoji.repeated(200) + u'a' << "Ana"
        << "201 characters do not fit: this field takes at most 200";
    QTest::newRow("line breaks and a tab into a phone") << "tel"
                                                        << "0888\n123\t45\r\n6"
                                                        << "0888 123 45  6"
                                                        << "";
    QTest::newRow("a paragraph break into a last name")
        << "familia" << QStringLiteral("Petrova\u2029Ivanova") << "Petrova Ivanova"
        << "";
}

// A paste replacing "Ana": what fits is taken whole, one-line, and written into the row; what
// does not fit is refused whole, and the field says why.
void TestDBEdits::pasteIsTakenWholeOrRefusedWhole() {
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, taken);
    QFETCH(QString, reason);
    m_database->addContact({{"ime", "Ana"}, {"familia", "Ana"}, {"tel", "Ana"}, {"ts1", "Ana"}});
    openTable();
    auto* edit = bound<DBTextEdit>(field);
    edit->setFocus();
    edit->selectAll();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keySequence(edit, QKeySequence::Paste);
    QCOMPARE(edit->text(), taken);
    QCOMPARE(m_table->FieldByName(field)->AsWideString(), taken);
    QCOMPARE(edit->toolTip(), reason);
    QCOMPARE(edit->palette().color(QPalette::Text) == QColor(Qt::red), !reason.isEmpty());
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestDBEdits::closedDataSetShowsNothingAndTakesNoInput() {
    m_database->addContact({{"ime", "Ana"}});
    openTable();
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    auto* notes = bound<DBMemo>(QStringLiteral("other"));
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));

    m_table->Close();
    QCOMPARE(name->text(), QString());
    QVERIFY(name->isReadOnly());
    QVERIFY(notes->isReadOnly());
    QVERIFY(born->isReadOnly());
    QTest::keyClicks(name, QStringLiteral("x"));
    QCOMPARE(name->text(), QString());
    QVERIFY(m_boxes->errors.isEmpty());
}

// A name stored longer than its column (by another program) shows whole; a change to it cannot
// be saved, so the store refuses it: the error box says why and the typed text stays.
void TestDBEdits::refusedWriteShowsTheErrorAndKeepsTheText() {
    const QString stored(210, u'a');
    m_database->addContact({{"ime", stored}});
    openTable();
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    QCOMPARE(name->text(), stored);

    name->setFocus();
    name->end(false);
    QTest::keyClick(name, Qt::Key_Backspace);
    const QString typed = stored.chopped(1);
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().startsWith(QStringLiteral("tbldanni: ")),
             qPrintable(m_boxes->errors.first()));
    QCOMPARE(name->text(), typed);
    QVERIFY(name->link()->holdsUntakenInput());
    QCOMPARE(m_table->FieldByName(QStringLiteral("ime"))->AsWideString(), stored);

    QVERIFY_THROWS_EXCEPTION(std::exception, FieldLink::commitAll(m_window.get()));
    QCOMPARE(name->text(), typed);

    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Ana"));
    QVERIFY(!name->link()->holdsUntakenInput());
    QCOMPARE(m_table->FieldByName(QStringLiteral("ime"))->AsWideString(), QStringLiteral("Ana"));
}

void TestDBEdits::memoShowsLinesAndTabMovesOn() {
    m_database->addContact({{"adres", "Main St 1\nSofia"}});
    openTable();
    auto* address = bound<DBMemo>(QStringLiteral("adres"));
    auto* phone = bound<DBTextEdit>(QStringLiteral("tel"));
    QCOMPARE(address->toPlainText(), QStringLiteral("Main St 1\nSofia"));

    address->setFocus();
    QTest::keyClick(address, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), phone);
    QCOMPARE(address->toPlainText(), QStringLiteral("Main St 1\nSofia"));
    QCOMPARE(m_table->State(), DataSetState::Browse);
}

void TestDBEdits::memoTypingWritesIntoTheRow() {
    const qint64 id = m_database->addContact({{"other", "note"}});
    openTable();
    auto* notes = bound<DBMemo>(QStringLiteral("other"));
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("more"));
    QCOMPARE(m_table->State(), DataSetState::Edit);
    QCOMPARE(m_table->FieldByName(QStringLiteral("other"))->AsWideString(),
             QStringLiteral("note\nmore"));

    m_table->Next(); // a move settles the row
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("other"), id).toString(),
             QStringLiteral("note\nmore"));
}

void TestDBEdits::dateShowsInTheEntryPattern() {
    m_database->addContact({{"rd", day(1980, 3, 5)}});
    m_database->addContact({{"rd", day(2024, 4, 7) + 0.5}});
    m_database->addContact({});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    QCOMPARE(born->inputMask(), QStringLiteral("99\\.99\\.9999;_"));
    QCOMPARE(born->text(), QStringLiteral("05.03.1980"));
    QCOMPARE(born->entry(), widgets::DateEntry::Date);
    m_table->Next();
    QCOMPARE(born->text(), QStringLiteral("07.04.2024"));
    m_table->Next();
    QCOMPARE(born->entry(), widgets::DateEntry::Empty);
    QCOMPARE(born->displayText(), QString());
    born->setFocus();
    QCOMPARE(born->displayText(), QStringLiteral("__.__.____"));
    QCOMPARE(born->cursorPosition(), 0);
    bound<DBTextEdit>(QStringLiteral("ime"))->setFocus();
    QCOMPARE(born->displayText(), QString());
    QCOMPARE(m_table->State(), DataSetState::Browse);
}

void TestDBEdits::typedDateLandsAsItsDayCount_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("date");
    QTest::newRow("5 March 1980") << "05031980" << QDate(1980, 3, 5);
    QTest::newRow("leap day") << "29022024" << QDate(2024, 2, 29);
    QTest::newRow("new year's eve") << "31121999" << QDate(1999, 12, 31);
    QTest::newRow("before day zero") << "01011800" << QDate(1800, 1, 1);
}

void TestDBEdits::typedDateLandsAsItsDayCount() {
    QFETCH(QString, keys);
    QFETCH(QDate, date);
    const qint64 id = m_database->addContact({{"ime", "Ana"}});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    retype(born, keys);
    QCOMPARE(born->entry(), widgets::DateEntry::Date);
    QCOMPARE(born->inputError(), QString());
    QCOMPARE(m_table->FieldByName(QStringLiteral("rd"))->AsDateTime(),
             store::datetime::fromDate(date));

    m_table->Post();
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("rd"), id).toDouble(),
             store::datetime::fromDate(date));
}

void TestDBEdits::badDateNeverReachesTheRow_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("31 February") << "31022024"
                                 << "31.02.2024";
    QTest::newRow("day and month 0 and 13") << "00132020"
                                            << "00.13.2020";
    QTest::newRow("year 0") << "01010000"
                            << "01.01.0000";
    QTest::newRow("letters") << "12ab03cd"
                             << "12.03.____";
    QTest::newRow("half typed") << "1203"
                                << "12.03.____";
}

void TestDBEdits::badDateNeverReachesTheRow() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    const double before = day(1980, 3, 5);
    const qint64 id = m_database->addContact({{"ime", "Ana"}, {"rd", before}});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    retype(born, keys);
    name->setFocus(); // leaving the field

    QCOMPARE(born->displayText(), shown);
    QCOMPARE(born->entry(), widgets::DateEntry::Invalid);
    QCOMPARE(born->inputError(), QStringLiteral("'%1' is not a valid date").arg(shown));
    QCOMPARE(born->toolTip(), born->inputError());
    QCOMPARE(born->palette().color(QPalette::Text), QColor(Qt::red));
    QVERIFY(m_boxes->errors.isEmpty());
    QCOMPARE(m_table->FieldByName(QStringLiteral("rd"))->AsDateTime(), before);
    QCOMPARE(m_table->FieldByName(QStringLiteral("ime"))->AsWideString(), QStringLiteral("Ana"));

    QVERIFY_THROWS_EXCEPTION(std::exception, FieldLink::commitAll(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), born);
    QCOMPARE(born->displayText(), shown);
    QCOMPARE(m_table->FieldByName(QStringLiteral("rd"))->AsDateTime(), before);
    m_table->settle();
    QCOMPARE(m_database->value(QStringLiteral("danni"), QStringLiteral("rd"), id).toDouble(),
             before);

    retype(born, QStringLiteral("05031981"));
    QCOMPARE(born->toolTip(), QString());
    QCOMPARE(born->palette().color(QPalette::Text), QPalette().color(QPalette::Text));
    QCOMPARE(m_table->FieldByName(QStringLiteral("rd"))->AsDateTime(), day(1981, 3, 5));
}

void TestDBEdits::halfTypedDateIsFlaggedOnlyAfterLeaving() {
    m_database->addContact({});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    born->setFocus();
    QTest::keyClicks(born, QStringLiteral("1203"));
    QCOMPARE(born->toolTip(), QString());
    name->setFocus();
    QCOMPARE(born->toolTip(), QStringLiteral("'12.03.____' is not a valid date"));
}

void TestDBEdits::clearedDateMeansNotSet() {
    const qint64 id = m_database->addContact({{"rd", day(1980, 3, 5)}});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    born->setFocus();
    born->selectAll();
    QTest::keyClick(born, Qt::Key_Delete);
    QCOMPARE(born->entry(), widgets::DateEntry::Empty);
    QCOMPARE(m_table->State(), DataSetState::Edit);
    QVERIFY(m_table->FieldByName(QStringLiteral("rd"))->IsNull());
    m_table->Post();
    QVERIFY(m_database->value(QStringLiteral("danni"), QStringLiteral("rd"), id).isNull());
}

void TestDBEdits::dateFollowsTheProgramsDateFormat() {
    m_database->addContact({{"rd", day(1980, 3, 5)}});
    openTable();
    store::FormatSettings::setShortDateFormat(QStringLiteral("M/d/yy"));
    widgets::DateEntryFormat::instance().recompute();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    QCOMPARE(born->text(), QStringLiteral("03/05/80"));

    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    QCOMPARE(born->text(), QStringLiteral("03/05/80"));
    widgets::DateEntryFormat::instance().recompute();
    QCOMPARE(born->text(), QStringLiteral("05.03.1980"));
    retype(born, QStringLiteral("07042024"));
    QCOMPARE(m_table->FieldByName(QStringLiteral("rd"))->AsDateTime(), day(2024, 4, 7));
}

void TestDBEdits::entryPatternOfDisplayPatterns_data() {
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("mask");
    QTest::newRow("Trelvo") << "dd.MM.yyyy"
                            << "dd.MM.yyyy"
                            << "99\\.99\\.9999;_";
    QTest::newRow("one-digit parts") << "d.M.yyyy"
                                     << "dd.MM.yyyy"
                                     << "99\\.99\\.9999;_";
    QTest::newRow("US") << "M/d/yy"
                        << "MM/dd/yy"
                        << "99\\/99\\/99;_";
    QTest::newRow("ISO") << "yyyy-MM-dd"
                         << "yyyy-MM-dd"
                         << "9999\\-99\\-99;_";
    QTest::newRow("month names") << "d MMM yyyy"
                                 << "d MMM yyyy"
                                 << "";
    QTest::newRow("quoted text") << "dd 'de' MM"
                                 << "dd 'de' MM"
                                 << "";
}

void TestDBEdits::entryPatternOfDisplayPatterns() {
    QFETCH(QString, display);
    QFETCH(QString, entry);
    QFETCH(QString, mask);
    QCOMPARE(widgets::DateEntryFormat::entryPatternOf(display), entry);
    QCOMPARE(widgets::DateEntryFormat::inputMaskOf(entry), mask);
}

void TestDBEdits::calendarOpensAndPicksADate_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("Alt+Down, Enter") << true;
    QTest::newRow("button, click") << false;
}

void TestDBEdits::calendarOpensAndPicksADate() {
    QFETCH(bool, byKeyboard);
    m_database->addContact({{"rd", day(1980, 3, 5)}});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    born->setFocus();
    if (byKeyboard) {
        QTest::keyClick(born, Qt::Key_Down, Qt::AltModifier);
    } else {
        auto* button = born->findChild<QToolButton*>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QCalendarWidget* calendar = born->calendar();
    QVERIFY(calendar);
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate(1980, 3, 5));
    QVERIFY(calendar->windowFlags().testFlag(Qt::Popup));

    if (byKeyboard) {
        QWidget* grid = QApplication::focusWidget();
        QVERIFY(grid && calendar->isAncestorOf(grid));
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Return);
    } else {
        calendar->setSelectedDate(QDate(1980, 3, 6));
        emit calendar->clicked(QDate(1980, 3, 6));
    }
    QTRY_VERIFY(!calendar->isVisible());
    QCOMPARE(born->text(), QStringLiteral("06.03.1980"));
    QCOMPARE(m_table->FieldByName(QStringLiteral("rd"))->AsDateTime(), day(1980, 3, 6));
    QCOMPARE(QApplication::focusWidget(), born);
}

void TestDBEdits::unsetDateOpensTheCalendarOnTheClocksToday() {
    m_database->addContact({});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    const ManualClock clock(QDateTime(QDate(2031, 5, 17), QTime(23, 59)));
    born->setClock(&clock);
    born->showCalendar();
    QTRY_VERIFY(born->calendar()->isVisible());
    QCOMPARE(born->calendar()->selectedDate(), QDate(2031, 5, 17));
}

void TestDBEdits::calendarStaysOnTheScreen_data() {
    QTest::addColumn<bool>("atTheBottom");
    QTest::newRow("right edge: below the field") << false;
    QTest::newRow("bottom right corner: above the field") << true;
}

void TestDBEdits::calendarStaysOnTheScreen() {
    QFETCH(bool, atTheBottom);
    m_database->addContact({});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    const QRect available = m_window->screen()->availableGeometry();
    const int top = atTheBottom ? available.bottom() - m_window->height() : available.top() + 40;
    m_window->move(available.right() - 40, top);
    QTRY_COMPARE(m_window->x(), available.right() - 40);

    born->showCalendar();
    const QCalendarWidget* calendar = born->calendar();
    QTRY_VERIFY(calendar->isVisible());
    const QRect shown = calendar->frameGeometry();
    QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(shown.x())
                                                       .arg(shown.y())
                                                       .arg(shown.width())
                                                       .arg(shown.height())));
    const QRect field(born->mapToGlobal(QPoint(0, 0)), born->size());
    QCOMPARE(shown.top() > field.bottom(), !atTheBottom);
    QCOMPARE(shown.bottom() < field.top(), atTheBottom);
}

void TestDBEdits::untakenInputSurvivesOtherNoticesButNotAMove() {
    m_database->addContact({{"ime", "Ana"}});
    m_database->addContact({{"ime", "Boris"}, {"rd", day(1990, 1, 2)}});
    openTable();
    auto* born = bound<DBDateEdit>(QStringLiteral("rd"));
    auto* name = bound<DBTextEdit>(QStringLiteral("ime"));
    retype(born, QStringLiteral("3102"));
    QTest::keyClicks(name, QStringLiteral("x"));
    m_table->FieldByName(QStringLiteral("familia"))->setValue(QStringLiteral("Petrova"));
    QCOMPARE(born->displayText(), QStringLiteral("31.02.____"));

    m_table->Next();
    QCOMPARE(born->text(), QStringLiteral("02.01.1990"));
    QCOMPARE(name->text(), QStringLiteral("Boris"));
    QVERIFY(!FieldLink::anyUntakenInput(m_window.get()));
}

void TestDBEdits::commitAllBringsTheFailingFieldForward() {
    m_database->addContact({});
    openTable();
    auto* tabs = new QTabWidget(m_window.get());
    m_window->layout()->addWidget(tabs);
    auto* first = new QWidget;
    auto* second = new QWidget;
    tabs->addTab(first, QStringLiteral("one"));
    tabs->addTab(second, QStringLiteral("two"));
    auto* name = new DBTextEdit(first);
    name->setDataField(QStringLiteral("ime"));
    auto* when = new DBDateEdit(second);
    when->setDataField(QStringLiteral("timer1"));
    FieldLink::bindAll(m_window.get(), m_dataSource.get());
    tabs->show();
    QVERIFY(!when->isReadOnly());

    tabs->setCurrentIndex(1);
    retype(when, QStringLiteral("3102"));
    tabs->setCurrentIndex(0);
    QTest::keyClicks(name, QStringLiteral("Ana"));
    QVERIFY(FieldLink::anyUntakenInput(m_window.get()));

    QVERIFY_THROWS_EXCEPTION(std::exception, FieldLink::commitAll(m_window.get()));
    QCOMPARE(tabs->currentIndex(), 1);
    QTRY_COMPARE(QApplication::focusWidget(), when);
    QCOMPARE(m_table->FieldByName(QStringLiteral("ime"))->AsWideString(), QStringLiteral("Ana"));
    QVERIFY(m_table->FieldByName(QStringLiteral("timer1"))->IsNull());
}

QTEST_MAIN(TestDBEdits)
#include "tst_widgets_dbedits.moc"
