#include "Ufilters.h"

#include "UStartup.h"
#include "Utrelvo.h"

#include "DBGridColumn.h"
#include "DBGridModel.h"
#include "DBTableView.h"
#include "Component.h"
#include "FakeMessageBoxes.h"
#include "MainWindowData.h"
#include "MemoViewer.h"
#include "ModalDriver.h"
#include "StartedMainWindow.h"
#include "TestDatabase.h"

#include "Connection.h"
#include "DataSource.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "KeyedQuery.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

double day(int year, int month, int dayOfMonth) {
    return store::datetime::fromDate(QDate(year, month, dayOfMonth));
}

// The contacts of every test; ids follow the order (1 to 7).
QList<QVariantMap> contacts() {
    return {
        {{"ime", "Ана"},
         {"prezime", "Петрова"},
         {"familia", "Иванова"},
         {"rd", day(1990, 2, 14)},
         {"tel", "+359 88 123 4567"},
         {"adres", "ул. Витоша 12\nСофия 1000"},
         {"other", "Likes jazz\nOwes me a book"}},
        {{"ime", "Ivan"}, {"prezime", "Petrov"}, {"rd", day(1985, 1, 5)}, {"tel1", "0888 555 010"}},
        {{"ime", "Maria"},
         {"familia", "Dimitrova"},
         {"rd", day(1977, 10, 31)},
         {"tel2", "02 987 6543"},
         {"other", "Met at the conference"}},
        {{"ime", "Georgi"}, {"adres", "Main Street 5\nPlovdiv"}},
        {{"ime", "Käthe"}, {"familia", "Müller"}, {"rd", day(2001, 10, 20)}},
        {{"ime", "O'Neil"}, {"other", "50% done_ok [draft]"}},
        // A birth date and nothing in the eight searched fields.
        {{"rd", day(1995, 2, 3)}, {"ts1", "Party"}, {"timer1", day(2026, 5, 1)}},
    };
}

using Ids = QList<int>;

} // namespace

class TestFilters : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void window();
    void components();
    void columns();
    void gridIsReadOnly();
    void tabOrderStartsAtTheGrid();
    void monthBoxShowsItsWholeInitialText();
    void openingListsEveryContact();
    void monthListsThatMonthWithTheDay_data();
    void monthListsThatMonthWithTheDay();
    void typingIntoTheMonthBoxRunsAQueryPerKeystroke();
    void monthTextThatIsNotAMonthListsNoOne_data();
    void monthTextThatIsNotAMonthListsNoOne();
    void theLastChangeDecides();
    void birthDateShowsAsADateAlone_data();
    void birthDateShowsAsADateAlone();
    void searchFindsAPartOfAnyOfTheEightFields_data();
    void searchFindsAPartOfAnyOfTheEightFields();
    void emptySearchListsContactsWithAnySearchedField();
    void searchTypedKeyByKey();
    void extendingTheSearchListsWhatAFreshSearchLists();
    void extendedSearchSeesAnotherConnectionsChange_data();
    void extendedSearchSeesAnotherConnectionsChange();
    void searchNotExtendingThePreviousListsAfresh_data();
    void searchNotExtendingThePreviousListsAfresh();
    void databaseErrorShowsTheBoxAndEmptiesTheGrid_data();
    void databaseErrorShowsTheBoxAndEmptiesTheGrid();
    void otherOpensTheMemoInAPopup_data();
    void otherOpensTheMemoInAPopup();
    void otherCellsSayHowToOpenTheMemo();
    void screenshot();
    void filtersCommandOpensTheWindowOverTheMainWindowsData();
    void everyOpeningStartsFromAllContacts();

private:
    template <typename T = QWidget> T* component(const QString& name) const;
    widgets::DBTableView* view() const {
        return component<widgets::DBTableView>("cxGrid1DBTableView1");
    }
    QComboBox* monthBox() const { return component<QComboBox>("cxComboBox1"); }
    QLineEdit* searchBox() const { return component<QLineEdit>("cxTextEdit1"); }
    Ids listedIds() const;
    QString cell(int row, const QString& column) const;
    void search(const QString& text) { searchBox()->setText(text); }
    void pickMonth(int month) { monthBox()->setCurrentIndex(month - 1); }
    std::unique_ptr<TFtrelvo> startMainWindow();

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<MainWindowData> m_mainWindow;
    std::unique_ptr<TfmFilters> m_owned;
    // The window under test: the one the fixture made, or the one a command shows.
    TfmFilters* m_filters = nullptr;
    QTemporaryDir m_runtime;
};

void TestFilters::initTestCase() {
    store::FormatSettings::setShortDateFormat("dd.MM.yyyy");
    // The main window's single-instance guard keeps its lock in a folder of the test's own.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestFilters::init() {
    m_database = std::make_unique<TestDatabase>();
    for (const QVariantMap& contact : contacts())
        m_database->addContact(contact);
    m_boxes = std::make_unique<FakeMessageBoxes>();
    m_mainWindow = std::make_unique<MainWindowData>();
    m_mainWindow->setGeometry(40, 30, 700, 500);
    m_mainWindow->show();
    m_owned = std::make_unique<TfmFilters>(m_mainWindow.get());
    m_filters = m_owned.get();
    m_filters->show();
    m_filters->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_filters));
}

void TestFilters::cleanup() {
    const QStringList errors = m_boxes->errors;
    m_filters = nullptr;
    m_owned.reset();
    m_mainWindow.reset();
    m_boxes.reset();
    m_database.reset();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
}

template <typename T> T* TestFilters::component(const QString& name) const {
    return ::component<T>(m_filters, name);
}

Ids TestFilters::listedIds() const {
    Ids ids;
    const QAbstractItemModel* model = view()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        ids << model->index(row, 0).data().toInt();
    return ids;
}

QString TestFilters::cell(int row, const QString& column) const {
    const int index = component<widgets::DBGridColumn>(column)->index();
    return view()->model()->index(row, index).data().toString();
}

void TestFilters::window() {
    QCOMPARE(m_filters->windowTitle(), QString("Filters"));
    QCOMPARE(m_filters->size(), QSize(645, 331));
    QCOMPARE(m_filters->minimumSize(), m_filters->maximumSize());
    const QPoint offCentre = m_filters->geometry().center() - m_mainWindow->geometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QString("%1,%2").arg(offCentre.x()).arg(offCentre.y())));

    QVERIFY(monthBox()->width() >= 158);
    QVERIFY(monthBox()->isEditable());
    QStringList items;
    for (int i = 0; i < monthBox()->count(); ++i)
        items << monthBox()->itemText(i);
    QCOMPARE(items, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
    QCOMPARE(monthBox()->currentText(), QString("BirthDay Month Filtering"));
    QCOMPARE(monthBox()->lineEdit()->cursorPosition(), 0);
    QCOMPARE(component<QLabel>("cxLabel1")->text(), QString("Look for:"));
    QCOMPARE(searchBox()->width(), 121);
    QCOMPARE(searchBox()->text(), QString());

    // Along the top from left to right, the grid under them filling the rest.
    QVERIFY(monthBox()->geometry().right() < component("cxLabel1")->geometry().left());
    QVERIFY(component("cxLabel1")->geometry().right() < searchBox()->geometry().left());
    const QRect grid = component("cxGrid1")->geometry();
    QVERIFY(grid.top() > searchBox()->geometry().bottom());
    QCOMPARE(grid.bottom(), m_filters->rect().bottom());
    QCOMPARE(grid.width(), m_filters->width());
}

void TestFilters::components() {
    for (const char* name : {"cxGrid1DBTableView1", "cxGrid1Level1", "cxGrid1", "cxComboBox1",
                             "cxLabel1", "cxTextEdit1"})
        QVERIFY2(m_filters->findChild<QWidget*>(name), name);
    QCOMPARE(m_filters->qry, component<store::KeyedQuery>("qry"));
    QCOMPARE(m_filters->dsqry, component<store::DataSource>("dsqry"));
    QCOMPARE(m_filters->dsqry->dataSet(), m_filters->qry);
    QCOMPARE(view()->dataSource(), m_filters->dsqry);
    QCOMPARE(m_filters->qry->connection(),
             m_mainWindow->findChild<store::Connection*>("ADOConnection1"));
    QCOMPARE(m_filters->qry->SQL(), QString("select *, day(rd) as bday from danni"));

    QStringList fields;
    for (const store::Field* field : m_filters->qry->Fields())
        fields << field->objectName();
    QCOMPARE(fields, QStringList({"qrybday", "qryid",     "qryime",    "qryprezime", "qryfamilia",
                                  "qryrd",   "qryother",  "qryadres",  "qrytel",     "qrytel1",
                                  "qrytel2", "qrytimer1", "qrytimer2", "qrytimer3",  "qrytimer4",
                                  "qryts1",  "qryts2",    "qryts3",    "qryts4",     "qrystatus"}));
    QCOMPARE(m_filters->qrybday->DataType(), store::FieldType::SmallInt);
    QVERIFY(m_filters->qrybday->ReadOnly());
    QCOMPARE(m_filters->qryid->DataType(), store::FieldType::AutoInc);
    QCOMPARE(m_filters->qryrd->DataType(), store::FieldType::DateTime);
    QCOMPARE(m_filters->qryother->DataType(), store::FieldType::Memo);
    QCOMPARE(m_filters->qrytel2->Size(), 50);
    QCOMPARE(m_filters->qryts4->Size(), 200);
    QCOMPARE(m_filters->qrystatus->objectName(), QString("qrystatus"));
}

void TestFilters::columns() {
    constexpr int kFitsADate = -1;
    struct Expected {
        const char* name;
        const char* caption;
        const char* field;
        int width;
    };
    const Expected expected[] = {
        {"cxGrid1DBTableView1id", "ID", "id", 40},
        {"cxGrid1DBTableView1fullname", "Name", "id", 216},
        {"cxGrid1DBTableView1Column1", "Day", "bday", 43},
        {"cxGrid1DBTableView1rd", "Birth Day", "rd", kFitsADate},
        {"cxGrid1DBTableView1other", "Other", "other", 107},
        {"cxGrid1DBTableView1DBColumn1", "Adress", "adres", 116},
    };
    QCOMPARE(view()->columns().size(), std::size(expected));
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const widgets::DBGridColumn* column = view()->columns().at(i);
        QCOMPARE(column->objectName(), QString(expected[i].name));
        QCOMPARE(column->caption(), QString(expected[i].caption));
        QCOMPARE(view()->model()->headerData(i, Qt::Horizontal).toString(),
                 QString(expected[i].caption));
        QCOMPARE(column->fieldName(), QString(expected[i].field));
        if (expected[i].width == kFitsADate)
            QVERIFY(view()->columnWidth(i) >=
                    qMax(64, view()->fontMetrics().horizontalAdvance("28.12.2000")));
        else
            QCOMPARE(view()->columnWidth(i), expected[i].width);
        QCOMPARE(column->footerCount(), i == 0);
    }
    auto* name = component<widgets::DBGridColumn>("cxGrid1DBTableView1fullname");
    QCOMPARE(name->lookupSource(), m_mainWindow->findChild<store::DataSource*>("DataSource1"));
    QCOMPARE(name->lookupKeyField(), QString("id"));
    QCOMPARE(name->lookupListField(), QString("fullnames"));
    QVERIFY(qobject_cast<widgets::MemoViewer*>(
        component<widgets::DBGridColumn>("cxGrid1DBTableView1other")->delegate()));
    QVERIFY(view()->isFooterVisible());
}

void TestFilters::gridIsReadOnly() {
    const QAbstractItemModel* model = view()->model();
    QVERIFY(model->rowCount() > 0);
    for (int column = 0; column < model->columnCount(); ++column)
        QVERIFY2(!(model->flags(model->index(0, column)) & Qt::ItemIsEditable),
                 qPrintable(view()->columns().at(column)->objectName()));

    view()->setCurrentIndex(model->index(0, 1));
    QTest::keyClick(view(), Qt::Key_F2);
    QTest::keyClicks(view(), "x");
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(cell(0, "cxGrid1DBTableView1fullname"), QString("Ана Петрова Иванова"));
    QCOMPARE(m_database->value("danni", "ime", 1).toString(), QString("Ана"));
    QCOMPARE(m_filters->qry->State(), store::DataSetState::Browse);
}

void TestFilters::tabOrderStartsAtTheGrid() {
    QTRY_COMPARE(QApplication::focusWidget(), view());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(monthBox()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), searchBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), view());
}

void TestFilters::monthBoxShowsItsWholeInitialText() {
    const QLineEdit* edit = monthBox()->lineEdit();
    const int textWidth = edit->fontMetrics().horizontalAdvance(edit->text());
    QVERIFY2(textWidth + 4 < edit->width(),
             qPrintable(QString("%1 in %2").arg(textWidth).arg(edit->width())));
    QVERIFY(monthBox()->geometry().right() < component("cxLabel1")->geometry().left());
    QVERIFY(component("cxLabel1")->geometry().right() < searchBox()->geometry().left());
    QVERIFY(searchBox()->geometry().right() < m_filters->width());
}

void TestFilters::openingListsEveryContact() {
    QCOMPARE(listedIds(), Ids({1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(view()->footerText(0), QString("7"));
    QCOMPARE(cell(0, "cxGrid1DBTableView1fullname"), QString("Ана Петрова Иванова"));
    QCOMPARE(cell(0, "cxGrid1DBTableView1Column1"), QString("14"));
    QCOMPARE(cell(0, "cxGrid1DBTableView1rd"), QString("14.02.1990"));
    QCOMPARE(cell(0, "cxGrid1DBTableView1DBColumn1"), QString("ул. Витоша 12\nСофия 1000"));
    QCOMPARE(cell(3, "cxGrid1DBTableView1fullname"), QString("Georgi    "));
    QCOMPARE(cell(3, "cxGrid1DBTableView1Column1"), QString());
    QCOMPARE(cell(3, "cxGrid1DBTableView1rd"), QString());
    QCOMPARE(cell(6, "cxGrid1DBTableView1fullname"), QString("     "));
}

void TestFilters::monthListsThatMonthWithTheDay_data() {
    QTest::addColumn<int>("month");
    QTest::addColumn<Ids>("ids");
    QTest::addColumn<QStringList>("days");
    QTest::newRow("February") << 2 << Ids{1, 7} << QStringList{"14", "3"};
    QTest::newRow("January") << 1 << Ids{2} << QStringList{"5"};
    QTest::newRow("October") << 10 << Ids{3, 5} << QStringList{"31", "20"};
    QTest::newRow("no one in June") << 6 << Ids{} << QStringList{};
}

void TestFilters::monthListsThatMonthWithTheDay() {
    QFETCH(int, month);
    QFETCH(Ids, ids);
    QFETCH(QStringList, days);
    pickMonth(month);
    QCOMPARE(monthBox()->currentText(), QString::number(month));
    QCOMPARE(listedIds(), ids);
    QStringList shownDays;
    for (int row = 0; row < ids.size(); ++row)
        shownDays << cell(row, "cxGrid1DBTableView1Column1");
    QCOMPARE(shownDays, days);
    QCOMPARE(view()->footerText(0), QString::number(ids.size()));
}

void TestFilters::typingIntoTheMonthBoxRunsAQueryPerKeystroke() {
    QLineEdit* edit = monthBox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QSignalSpy opened(m_filters->qry, &store::DataSet::stateChanged);
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(monthBox()->currentText(), QString("1"));
    QCOMPARE(listedIds(), Ids({2}));
    QTest::keyClick(edit, Qt::Key_0);
    QCOMPARE(monthBox()->currentText(), QString("10"));
    QCOMPARE(listedIds(), Ids({3, 5}));
    int opens = 0;
    for (const QList<QVariant>& change : opened)
        opens += change.first().value<store::DataSetState>() == store::DataSetState::Browse;
    QCOMPARE(opens, 2);
}

void TestFilters::monthTextThatIsNotAMonthListsNoOne_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ids>("ids");
    QTest::newRow("empty") << "" << Ids{};
    QTest::newRow("a word") << "May" << Ids{};
    QTest::newRow("the initial text edited") << "BirthDay Month Filterin" << Ids{};
    QTest::newRow("a fraction") << "2.5" << Ids{};
    QTest::newRow("past December") << "13" << Ids{};
    QTest::newRow("zero") << "0" << Ids{};
    QTest::newRow("negative") << "-2" << Ids{};
    QTest::newRow("too large for a number") << "99999999999999999999" << Ids{};
    QTest::newRow("SQL text") << "2 or 1=1" << Ids{};
    QTest::newRow("a quote") << "'" << Ids{};
    QTest::newRow("leading zero") << "02" << Ids{1, 7};
}

void TestFilters::monthTextThatIsNotAMonthListsNoOne() {
    QFETCH(QString, text);
    QFETCH(Ids, ids);
    monthBox()->setEditText(text);
    QCOMPARE(monthBox()->currentText(), text);
    QVERIFY(m_filters->qry->Active());
    QCOMPARE(listedIds(), ids);
    QCOMPARE(view()->footerText(0), QString::number(ids.size()));
}

void TestFilters::birthDateShowsAsADateAlone_data() {
    QTest::addColumn<QVariant>("rd");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("dayText");
    QTest::addColumn<QString>("birthDay");
    QTest::addColumn<Ids>("months");
    QTest::newRow("not set: exactly 0") << QVariant(0.0) << "dd.MM.yyyy"
                                        << ""
                                        << "" << Ids{};
    // Before day zero the time of day counts away from it: 25 December 1850, 06:00.
    QTest::newRow("with a time of day") << QVariant(day(1850, 12, 25) - 0.25) << "dd.MM.yyyy"
                                        << "25"
                                        << "25.12.1850" << Ids{12};
    QTest::newRow("30 Dec 1899 with a time of day is set") << QVariant(0.75) << "dd.MM.yyyy"
                                                           << "30"
                                                           << "30.12.1899" << Ids{12};
    QTest::newRow("in the program's date format") << QVariant(day(1990, 3, 7) + 0.5) << "yyyy-MM-dd"
                                                  << "7"
                                                  << "1990-03-07" << Ids{3};
}

void TestFilters::birthDateShowsAsADateAlone() {
    QFETCH(QVariant, rd);
    QFETCH(QString, dateFormat);
    QFETCH(QString, dayText);
    QFETCH(QString, birthDay);
    QFETCH(Ids, months);
    store::FormatSettings::setShortDateFormat(dateFormat);
    const int id = int(m_database->addContact({{"ime", "Zed"}, {"rd", rd}}));
    search("Zed");
    const QString shown = cell(0, "cxGrid1DBTableView1rd");
    store::FormatSettings::setShortDateFormat("dd.MM.yyyy");
    QCOMPARE(listedIds(), Ids{id});
    QCOMPARE(cell(0, "cxGrid1DBTableView1Column1"), dayText);
    QCOMPARE(shown, birthDay);
    Ids listedUnder;
    for (int month = 1; month <= 12; ++month) {
        pickMonth(month);
        if (listedIds().contains(id))
            listedUnder << month;
    }
    QCOMPARE(listedUnder, months);
}

void TestFilters::theLastChangeDecides() {
    pickMonth(2);
    QCOMPARE(listedIds(), Ids({1, 7}));
    search("Petrov");
    QCOMPARE(listedIds(), Ids({2}));
    QCOMPARE(monthBox()->currentText(), QString("2"));
    pickMonth(10);
    QCOMPARE(listedIds(), Ids({3, 5}));
    QCOMPARE(searchBox()->text(), QString("Petrov"));
    QCOMPARE(cell(1, "cxGrid1DBTableView1Column1"), QString("20"));
}

void TestFilters::searchFindsAPartOfAnyOfTheEightFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ids>("ids");
    QTest::newRow("first name") << "Iva" << Ids{2};
    QTest::newRow("second name") << "etro" << Ids{2};
    QTest::newRow("last name") << "Dimit" << Ids{3};
    QTest::newRow("phone") << "123 45" << Ids{1};
    QTest::newRow("second phone") << "555 0" << Ids{2};
    QTest::newRow("third phone") << "987" << Ids{3};
    QTest::newRow("address line") << "Plovdiv" << Ids{4};
    QTest::newRow("address across the line break") << "12\nСоф" << Ids{1};
    QTest::newRow("note") << "book" << Ids{1};
    QTest::newRow("note's first line") << "conference" << Ids{3};
    QTest::newRow("event text is not searched") << "Party" << Ids{};
    QTest::newRow("Cyrillic, other case") << "ана" << Ids{1};
    QTest::newRow("Cyrillic, upper case") << "ВИТОША" << Ids{1};
    QTest::newRow("German, upper case") << "Ä" << Ids{5};
    QTest::newRow("German, mixed case") << "mÜLLER" << Ids{5};
    QTest::newRow("Latin, other case") << "MARIA" << Ids{3};
    QTest::newRow("apostrophe") << "'" << Ids{6};
    QTest::newRow("percent") << "%" << Ids{6};
    QTest::newRow("underscore") << "_" << Ids{6};
    QTest::newRow("bracket") << "[" << Ids{6};
    QTest::newRow("SQL text") << "' or 1=1 --" << Ids{};
    QTest::newRow("parameter name") << ":part" << Ids{};
    QTest::newRow("no match") << "zzz" << Ids{};
}

void TestFilters::searchFindsAPartOfAnyOfTheEightFields() {
    QFETCH(QString, text);
    QFETCH(Ids, ids);
    search(text);
    QCOMPARE(listedIds(), ids);
    QCOMPARE(view()->footerText(0), QString::number(ids.size()));
    QCOMPARE(m_database->count("danni"), 7);
}

void TestFilters::emptySearchListsContactsWithAnySearchedField() {
    search("Ivan");
    QCOMPARE(listedIds(), Ids({2}));
    search("");
    QCOMPARE(listedIds(), Ids({1, 2, 3, 4, 5, 6}));
    QCOMPARE(cell(0, "cxGrid1DBTableView1Column1"), QString("14"));
    QCOMPARE(view()->footerText(0), QString("6"));
}

void TestFilters::searchTypedKeyByKey() {
    searchBox()->setFocus();
    QTest::keyClick(searchBox(), Qt::Key_M);
    QCOMPARE(listedIds(), Ids({1, 3, 4, 5}));
    QTest::sendKeyEvent(QTest::Click, searchBox(), Qt::Key_unknown, QString("ü"), Qt::NoModifier);
    QCOMPARE(listedIds(), Ids({5}));
    QTest::keyClick(searchBox(), Qt::Key_Backspace);
    QTest::keyClick(searchBox(), Qt::Key_Backspace);
    QCOMPARE(listedIds(), Ids({1, 2, 3, 4, 5, 6}));
}

void TestFilters::extendingTheSearchListsWhatAFreshSearchLists() {
    for (const char* name : {"Sivana", "Vivian", "Ivo", "Oliva"})
        m_database->addContact({{"ime", name}});
    searchBox()->setFocus();
    QTest::keyClick(searchBox(), 'i');
    QCOMPARE(listedIds(), Ids({1, 2, 3, 4, 6, 8, 9, 10, 11}));
    QTest::keyClick(searchBox(), 'v');
    QCOMPARE(listedIds(), Ids({2, 4, 8, 9, 10, 11}));
    QTest::keyClick(searchBox(), 'a');
    const Ids typed = listedIds();
    QCOMPARE(typed, Ids({2, 8, 11}));
    QCOMPARE(view()->footerText(0), QString("3"));
    search("");
    search("iva");
    QCOMPARE(listedIds(), typed);
}

void TestFilters::extendedSearchSeesAnotherConnectionsChange_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<Ids>("ids");
    QTest::newRow("contact added") << "insert into danni (ime) values ('Karivan')" << Ids{2, 8};
    QTest::newRow("contact changed") << "update danni set other = 'Diva' where id = 3" << Ids{2, 3};
}

void TestFilters::extendedSearchSeesAnotherConnectionsChange() {
    QFETCH(QString, change);
    QFETCH(Ids, ids);
    QVERIFY(&m_database->connection() != m_filters->qry->connection());
    search("iv");
    QCOMPARE(listedIds(), Ids({2, 4}));
    m_database->execute(change);
    search("iva");
    QCOMPARE(listedIds(), ids);
}

void TestFilters::searchNotExtendingThePreviousListsAfresh_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ids>("ids");
    QTest::newRow("another text") << "ivb"
                                  << "ix" << Ids{9};
    QTest::newRow("a part of the previous") << "iva"
                                            << "va" << Ids{2, 3, 10, 11};
    QTest::newRow("one character less") << "ivan"
                                        << "iva" << Ids{2, 10, 11};
}

void TestFilters::searchNotExtendingThePreviousListsAfresh() {
    QFETCH(QString, previous);
    QFETCH(QString, text);
    QFETCH(Ids, ids);
    for (const char* name : {"Ivbor", "Felix", "Ivana", "Oliva"})
        m_database->addContact({{"ime", name}});
    search(previous);
    search(text);
    QCOMPARE(listedIds(), ids);
}

void TestFilters::databaseErrorShowsTheBoxAndEmptiesTheGrid_data() {
    QTest::addColumn<QStringList>("breaking");
    QTest::addColumn<QStringList>("mending");
    QTest::addColumn<QString>("message");
    QTest::newRow("column missing")
        << QStringList{"alter table danni rename to danni_away",
                       "create table danni as select id, ime, prezime, familia, rd, other, adres, "
                       "tel, tel1, tel2, timer1, timer2, timer3, timer4, ts1, ts2, ts3, ts4 "
                       "from danni_away"}
        << QStringList{"drop table danni", "alter table danni_away rename to danni"}
        << "qry: Field 'status' not found.";
    QTest::newRow("table missing")
        << QStringList{"alter table danni rename to danni_away"}
        << QStringList{"alter table danni_away rename to danni"} << "no such table: danni.";
}

void TestFilters::databaseErrorShowsTheBoxAndEmptiesTheGrid() {
    QFETCH(QStringList, breaking);
    QFETCH(QStringList, mending);
    QFETCH(QString, message);
    for (const QString& statement : breaking)
        m_database->execute(statement);
    search("a");
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY2(m_boxes->errors.first().endsWith(message), qPrintable(m_boxes->errors.first()));
    QVERIFY(m_boxes->errors.first().startsWith("qry: "));
    QVERIFY(!m_filters->qry->Active());
    QCOMPARE(view()->model()->rowCount(), 0);
    QCOMPARE(view()->footerText(0), QString("0"));

    m_boxes->errors.clear();
    for (const QString& statement : mending)
        m_database->execute(statement);
    pickMonth(2);
    QCOMPARE(listedIds(), Ids({1, 7}));
    QVERIFY(m_filters->isVisible());
}

void TestFilters::otherOpensTheMemoInAPopup_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("double click") << false;
    QTest::newRow("F2") << true;
}

void TestFilters::otherOpensTheMemoInAPopup() {
    QFETCH(bool, byKey);
    const QModelIndex note = view()->model()->index(
        0, component<widgets::DBGridColumn>("cxGrid1DBTableView1other")->index());
    QCOMPARE(note.data().toString(), QString("Likes jazz\nOwes me a book"));
    const QRect cellRect = view()->visualRect(note);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellRect.center());
    if (byKey)
        QTest::keyClick(view(), Qt::Key_F2);
    else
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, cellRect.center());
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget* popup = QApplication::activePopupWidget();
    QCOMPARE(popup->objectName(), QString(widgets::MemoViewer::kPopupName));
    auto* text = popup->findChild<QPlainTextEdit*>();
    QVERIFY(text);
    QCOMPARE(text->toPlainText(), QString("Likes jazz\nOwes me a book"));
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    popup->close();
    QCOMPARE(m_filters->qry->State(), store::DataSetState::Browse);
}

void TestFilters::otherCellsSayHowToOpenTheMemo() {
    const int column = component<widgets::DBGridColumn>("cxGrid1DBTableView1other")->index();
    for (int row : {0, 1}) { // a memo, and an empty one
        const QRect cell = view()->visualRect(view()->model()->index(row, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(),
                        view()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view()->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QString("Double click or F2 opens the whole memo"));
        QToolTip::hideText();
    }
}

void TestFilters::screenshot() {
    QCoreApplication::processEvents();
    const QImage shot = m_filters->grab().toImage();
    QCOMPARE(shot.size() / shot.devicePixelRatio(), QSize(645, 331));
    const QString folder = qEnvironmentVariable("TRELVO_SCREENSHOTS");
    if (!folder.isEmpty())
        QVERIFY(shot.save(folder + "/filters.png"));
}

std::unique_ptr<TFtrelvo> TestFilters::startMainWindow() {
    m_filters = nullptr;
    m_owned.reset();
    m_mainWindow.reset();
    return ::startMainWindow();
}

// Through Trelvo's own main window and its "Filters" command: the window is modal, binds to the
// main window's connection and contacts, and is destroyed when it closes.
void TestFilters::filtersCommandOpensTheWindowOverTheMainWindowsData() {
    const std::unique_ptr<TFtrelvo> mainWindow = startMainWindow();
    QVERIFY(mainWindow);
    m_database->addContact({{"ime", "Added"}, {"rd", day(2000, 2, 29)}});

    QPointer<TfmFilters> shown;
    bool modal = false;
    bool overMainConnection = false;
    Ids all;
    Ids february;
    QStringList names;
    const ModalDriver<TfmFilters> filters([&](TfmFilters* window) {
        shown = window;
        m_filters = shown;
        modal = shown == fmFilters && shown->isModal();
        overMainConnection = shown->qry->connection() == mainWindow->ADOConnection1;
        all = listedIds();
        names << cell(0, "cxGrid1DBTableView1fullname") << cell(7, "cxGrid1DBTableView1fullname");
        pickMonth(2);
        february = listedIds();
        m_filters = nullptr;
        shown->close();
    });
    mainWindow->findChild<QAction*>("Action8")->trigger();
    QVERIFY(modal);
    QVERIFY(overMainConnection);
    QCOMPARE(all, Ids({1, 2, 3, 4, 5, 6, 7, 8}));
    // The main window read its table before the contact was added: no name to look up yet.
    QCOMPARE(names, QStringList({"Ана Петрова Иванова", ""}));
    QCOMPARE(february, Ids({1, 7, 8}));
    QTRY_VERIFY(!shown);
    QCOMPARE(fmFilters, nullptr);
}

void TestFilters::everyOpeningStartsFromAllContacts() {
    const std::unique_ptr<TFtrelvo> mainWindow = startMainWindow();
    QVERIFY(mainWindow);
    QList<Ids> listed;
    QStringList texts;
    for (int opening = 0; opening < 2; ++opening) {
        const ModalDriver<TfmFilters> filters([&](TfmFilters* window) {
            m_filters = window;
            listed << listedIds();
            texts << monthBox()->currentText() + '|' + searchBox()->text();
            search("Ivan");
            pickMonth(3);
            m_filters->close();
            m_filters = nullptr;
        });
        mainWindow->Action8Execute();
    }
    const Ids all{1, 2, 3, 4, 5, 6, 7};
    QCOMPARE(listed, QList<Ids>({all, all}));
    QCOMPARE(texts, QStringList({"BirthDay Month Filtering|", "BirthDay Month Filtering|"}));
}

QTEST_MAIN(TestFilters)
#include "tst_trelvo_filters.moc"
