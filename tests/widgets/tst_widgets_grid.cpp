#include "FakeMessageBoxes.h"
#include "TestDatabase.h"

#include "DBGridColumn.h"
#include "DBGridModel.h"
#include "DBTableView.h"

#include "Connection.h"
#include "DataSource.h"
#include "Field.h"
#include "FormatSettings.h"
#include "FullName.h"
#include "Schema.h"
#include "Table.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTest>

namespace {

enum Column { IdColumn, NameColumn, FirstColumn, BirthColumn };

} // namespace

// The data-bound grid over real tables of a fresh database file.
class TestWidgetsGrid : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsTheRowsOfTheDataSet();
    void staysConsistentThroughDataSetChanges();
    void editableCells_data();
    void editableCells();
    void editGoesIntoTheRowAndLeavingTheRowSavesIt();
    void refusedEditShowsTheErrorBox();
    void lookupColumnShowsTheListText();
    void footerCountsNonNullValues();
    void viewFollowsManyMovesWithOneUpdate();
    void userSelectionMovesTheDataSet();
    void gainingFocusDoesNotMoveTheDataSet();
    void incrementalSearchIgnoresLetterCase();
    void footerLeavesTheLastRowVisible();
    void columnOptions();

private:
    void openContacts();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<FakeMessageBoxes> m_boxes;
    std::unique_ptr<store::Connection> m_connection;
    std::unique_ptr<store::Table> m_contacts;
    std::unique_ptr<store::DataSource> m_source;
    std::unique_ptr<widgets::DBTableView> m_view;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestWidgetsGrid::init() {
    m_db = std::make_unique<TestDatabase>();
    m_boxes = std::make_unique<FakeMessageBoxes>();
    for (const char* name : {"Ana", "boris", "Bojan", "Vera"})
        m_db->addContact({{"ime", QString::fromLatin1(name)}});
    m_connection = std::make_unique<store::Connection>(QStringLiteral("ADOConnection1"));
    m_connection->open(QLatin1String(store::schema::kDatabaseFileName),
                       QLatin1String(TestDatabase::kPassword));
    m_contacts = std::make_unique<store::Table>(QStringLiteral("tbldanni"), m_connection.get(),
                                                QLatin1String(store::schema::kContactsTable),
                                                store::schema::trelvoContactFields());
    m_contacts->setOnCalcFields(&store::calculateFullName);
    m_source = std::make_unique<store::DataSource>(QStringLiteral("DataSource1"));
    m_source->setDataSet(m_contacts.get());
    m_view = std::make_unique<widgets::DBTableView>();
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_view->setDataSource(m_source.get());
    m_view->addColumn(QStringLiteral("colId"), QStringLiteral("id"), QStringLiteral("ID"), 30)
        ->setFooterCount(true);
    m_view
        ->addColumn(QStringLiteral("colName"), QStringLiteral("fullnames"), QStringLiteral("Name"),
                    250)
        ->setIncrementalSearch(true);
    m_view->addColumn(QStringLiteral("colFirst"), QStringLiteral("ime"), QStringLiteral("First"),
                      80);
    m_view->addColumn(QStringLiteral("colBirth"), QStringLiteral("rd"), QStringLiteral("Born"), 80);
}

void TestWidgetsGrid::cleanup() {
    m_tester.reset();
    m_view.reset();
    m_source.reset();
    m_contacts.reset();
    m_connection.reset();
    m_boxes.reset();
    m_db.reset();
    store::FormatSettings::resetToSystem();
}

void TestWidgetsGrid::openContacts() {
    m_contacts->Open();
    m_view->resize(500, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QCoreApplication::processEvents();
}

void TestWidgetsGrid::showsTheRowsOfTheDataSet() {
    QCOMPARE(m_view->model()->rowCount(), 0);
    openContacts();
    const QAbstractItemModel* model = m_view->model();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->headerData(NameColumn, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model->index(1, IdColumn).data().toString(), QStringLiteral("2"));
    QCOMPARE(model->index(1, NameColumn).data().toString(), QStringLiteral("boris    "));
    QCOMPARE(model->index(1, BirthColumn).data().toString(), QString());
    QCOMPARE(model->index(1, IdColumn).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignRight | Qt::AlignVCenter));
    QCOMPARE(m_view->horizontalHeader()->sectionSize(NameColumn), 250);
}

void TestWidgetsGrid::staysConsistentThroughDataSetChanges() {
    openContacts();
    const QAbstractItemModel* model = m_view->model();
    m_contacts->Append();
    QCOMPARE(model->rowCount(), 5);
    m_contacts->FieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("Zora"));
    QCOMPARE(model->index(4, FirstColumn).data().toString(), QStringLiteral("Zora"));
    m_contacts->Post();
    QCOMPARE(model->index(4, IdColumn).data().toString(), QStringLiteral("5"));
    m_contacts->First();
    m_contacts->Delete();
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(0, FirstColumn).data().toString(), QStringLiteral("boris"));
    m_contacts->Append();
    m_contacts->Cancel();
    QCOMPARE(model->rowCount(), 4);
    m_contacts->Refresh();
    m_contacts->Close();
    QCOMPARE(model->rowCount(), 0);
    m_contacts->Open();
    QCOMPARE(model->rowCount(), 4);
}

void TestWidgetsGrid::editableCells_data() {
    QTest::addColumn<bool>("viewEditing");
    QTest::addColumn<bool>("columnEditable");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("editable");
    QTest::newRow("text field") << true << true << int(FirstColumn) << true;
    QTest::newRow("date field") << true << true << int(BirthColumn) << true;
    QTest::newRow("auto-increment key") << true << true << int(IdColumn) << false;
    QTest::newRow("calculated field") << true << true << int(NameColumn) << false;
    QTest::newRow("column switched off") << true << false << int(FirstColumn) << false;
    QTest::newRow("view switched off") << false << true << int(FirstColumn) << false;
}

void TestWidgetsGrid::editableCells() {
    QFETCH(bool, viewEditing);
    QFETCH(bool, columnEditable);
    QFETCH(int, column);
    QFETCH(bool, editable);
    openContacts();
    m_view->setEditing(viewEditing);
    m_view->columns().at(column)->setEditable(columnEditable);
    const QModelIndex cell = m_view->model()->index(0, column);
    QCOMPARE(bool(m_view->model()->flags(cell) & Qt::ItemIsEditable), editable);
    if (!editable)
        QVERIFY(!m_view->model()->setData(cell, QStringLiteral("x")));
}

void TestWidgetsGrid::editGoesIntoTheRowAndLeavingTheRowSavesIt() {
    openContacts();
    QAbstractItemModel* model = m_view->model();
    QVERIFY(model->setData(model->index(2, FirstColumn), QStringLiteral("Bojana")));
    QCOMPARE(m_contacts->currentVisibleRow(), 2);
    QCOMPARE(m_contacts->State(), store::DataSetState::Edit);
    QCOMPARE(model->index(2, NameColumn).data().toString(), QStringLiteral("Bojana    "));
    QCOMPARE(m_db->value(QStringLiteral("danni"), QStringLiteral("ime"), 3).toString(),
             QStringLiteral("Bojan"));
    store::FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    QVERIFY(model->setData(model->index(2, BirthColumn), QStringLiteral("05.03.1980")));
    QCOMPARE(model->index(2, BirthColumn).data().toString(), QStringLiteral("05.03.1980"));

    m_view->setCurrentIndex(model->index(0, FirstColumn)); // the user leaves the row
    QCOMPARE(m_contacts->currentVisibleRow(), 0);
    QCOMPARE(m_db->value(QStringLiteral("danni"), QStringLiteral("ime"), 3).toString(),
             QStringLiteral("Bojana"));
    QVERIFY(m_db->value(QStringLiteral("danni"), QStringLiteral("rd"), 3).toDouble() > 0);
    QVERIFY(m_boxes->errors.isEmpty());
}

void TestWidgetsGrid::refusedEditShowsTheErrorBox() {
    openContacts();
    QAbstractItemModel* model = m_view->model();
    QVERIFY(!model->setData(model->index(1, FirstColumn), QString(201, QLatin1Char('x'))));
    QCOMPARE(m_boxes->errors.size(), 1);
    QVERIFY(m_boxes->errors.first().startsWith(QStringLiteral("tbldanni")));
    QCOMPARE(model->index(1, FirstColumn).data().toString(), QStringLiteral("boris"));
}

void TestWidgetsGrid::lookupColumnShowsTheListText() {
    m_db->addLoan({{"what", "book"}, {"client_ID", 2}});
    m_db->addLoan({{"what", "pen"}, {"client_ID", 99}});
    m_db->addLoan({{"what", "cup"}});
    openContacts();
    store::Table loans(QStringLiteral("tblzaemi"), m_connection.get(),
                       QLatin1String(store::schema::kLoansTable), store::schema::loanColumns());
    store::DataSource loanSource(QStringLiteral("dsZaemi"));
    loanSource.setDataSet(&loans);
    widgets::DBTableView view;
    QAbstractItemModelTester tester(view.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    view.setDataSource(&loanSource);
    view.addColumn(QStringLiteral("colWhat"), QStringLiteral("what"), QStringLiteral("What"), 100);
    view.addColumn(QStringLiteral("colPerson"), QStringLiteral("client_ID"),
                   QStringLiteral("person"), 170)
        ->setLookup(m_source.get(), QStringLiteral("id"), QStringLiteral("fullnames"));
    loans.Open();
    const QAbstractItemModel* model = view.model();
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("boris    "));
    QCOMPARE(model->index(1, 1).data().toString(), QString());
    QCOMPARE(model->index(2, 1).data().toString(), QString());
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));

    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    m_contacts->First();
    m_contacts->Next();
    m_contacts->FieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("Boris"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("Boris    "));
}

void TestWidgetsGrid::footerCountsNonNullValues() {
    openContacts();
    QVERIFY(m_view->isFooterVisible());
    QCOMPARE(m_view->footerText(IdColumn), QStringLiteral("4"));
    QCOMPARE(m_view->footerText(NameColumn), QString());
    m_contacts->Append();
    QCOMPARE(m_view->footerText(IdColumn), QStringLiteral("4"));
    m_contacts->FieldByName(QStringLiteral("ime"))->setAsString(QStringLiteral("Zora"));
    m_contacts->Post();
    QCOMPARE(m_view->footerText(IdColumn), QStringLiteral("5"));
    m_contacts->setFilter(QStringLiteral("id=2"));
    m_contacts->setFiltered(true);
    QCOMPARE(m_view->footerText(IdColumn), QStringLiteral("1"));
}

void TestWidgetsGrid::viewFollowsManyMovesWithOneUpdate() {
    m_db->execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                 "WHERE x < 5000) INSERT INTO danni (ime) SELECT 'C' || x FROM n"));
    openContacts();
    QSignalSpy rowChanges(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged);
    for (m_contacts->First(); !m_contacts->Eof(); m_contacts->Next()) {
    }
    QCOMPARE(rowChanges.count(), 0); // nothing until control returns to the event loop
    QCoreApplication::processEvents();
    QCOMPARE(rowChanges.count(), 1);
    QCOMPARE(m_view->currentIndex().row(), 5003);
    QVERIFY(m_view->selectionModel()->isRowSelected(5003));
    QVERIFY(m_view->viewport()->rect().intersects(m_view->visualRect(m_view->currentIndex())));
}

void TestWidgetsGrid::userSelectionMovesTheDataSet() {
    openContacts();
    QCOMPARE(m_view->currentIndex().row(), 0);
    const QRect third = m_view->visualRect(m_view->model()->index(2, FirstColumn));
    QSignalSpy clicked(m_view.get(), &QAbstractItemView::clicked);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, third.center());
    QCOMPARE(m_contacts->currentVisibleRow(), 2);
    QCOMPARE(clicked.count(), 1);
    QTest::keyClick(m_view.get(), Qt::Key_Down);
    QCOMPARE(m_contacts->currentVisibleRow(), 3);
    QVERIFY(m_view->selectionModel()->isRowSelected(3));
}

void TestWidgetsGrid::gainingFocusDoesNotMoveTheDataSet() {
    openContacts();
    m_view->clearFocus();
    m_view->selectionModel()->clearCurrentIndex();
    m_contacts->Last();
    m_view->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(m_contacts->currentVisibleRow(), 3);
    QCOMPARE(m_view->currentIndex().row(), 3);
}

void TestWidgetsGrid::incrementalSearchIgnoresLetterCase() {
    openContacts();
    m_view->setFocus();
    QCOMPARE(m_view->currentIndex().column(), int(NameColumn));
    QTest::keyClicks(m_view.get(), QStringLiteral("BO"));
    QCOMPARE(m_contacts->currentVisibleRow(), 1);
    QCOMPARE(m_view->incrementalSearchText(), QStringLiteral("BO"));
    QTest::keyClicks(m_view.get(), QStringLiteral("j"));
    QCOMPARE(m_contacts->currentVisibleRow(), 2);
    // A move by other means ends the search.
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QCOMPARE(m_contacts->currentVisibleRow(), 1);
    QVERIFY(m_view->incrementalSearchText().isEmpty());
}

void TestWidgetsGrid::footerLeavesTheLastRowVisible() {
    m_db->execute(QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                 "WHERE x < 100) INSERT INTO danni (ime) SELECT 'C' || x FROM n"));
    openContacts();
    auto* footer = m_view->findChild<QWidget*>(QStringLiteral("footer"));
    QVERIFY(footer && footer->isVisible());
    QCOMPARE(footer->geometry().top(), m_view->viewport()->geometry().bottom() + 1);
    m_view->scrollToBottom();
    const QRect last = m_view->visualRect(m_view->model()->index(103, 0));
    QVERIFY(last.bottom() < m_view->viewport()->height());
    QVERIFY(last.top() >= 0);
}

void TestWidgetsGrid::columnOptions() {
    openContacts();
    widgets::DBGridColumn* first = m_view->columns().at(FirstColumn);
    QCOMPARE(first->objectName(), QStringLiteral("colFirst"));
    QCOMPARE(m_view->findChild<widgets::DBGridColumn*>(QStringLiteral("colFirst")), first);
    QCOMPARE(first->index(), int(FirstColumn));
    auto* delegate = new QStyledItemDelegate;
    first->setDelegate(delegate);
    QCOMPARE(m_view->itemDelegateForColumn(FirstColumn), delegate);
    first->setCaption(QStringLiteral("Given"));
    QCOMPARE(m_view->model()->headerData(FirstColumn, Qt::Horizontal).toString(),
             QStringLiteral("Given"));
    first->setWidth(120);
    QCOMPARE(m_view->horizontalHeader()->sectionSize(FirstColumn), 120);

    const QColor lines(10, 20, 200);
    m_view->setGridLineColor(lines);
    QStyleOptionViewItem option;
    option.initFrom(m_view.get());
    QCOMPARE(
        QRgb(m_view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, m_view.get())),
        lines.rgba());
}

QTEST_MAIN(TestWidgetsGrid)
#include "tst_widgets_grid.moc"
