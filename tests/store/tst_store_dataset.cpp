// The data-set rules: reading, the pending row and when it is settled, Delete, Refresh, filters,
// lookups, notices and field writes.
#include "Connection.h"
#include "DataSource.h"
#include "DateTime.h"
#include "Error.h"
#include "FormatSettings.h"
#include "FullName.h"
#include "Schema.h"
#include "Table.h"
#include "StoreTestHelpers.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace store;

Q_DECLARE_METATYPE(std::function<void(store::DataSet&)>)

namespace {

using Operation = std::function<void(DataSet&)>;

} // namespace

class TestDataSet : public QObject {
    Q_OBJECT

private:
    Table& openContacts() {
        m_contacts = std::make_unique<Table>(QStringLiteral("tbldanni"), connection(),
                                             QLatin1String(schema::kContactsTable),
                                             schema::trelvoContactFields());
        m_contacts->setOnCalcFields(calculateFullName);
        m_contacts->Open();
        return *m_contacts;
    }

    Table& openLoans() {
        m_loans =
            std::make_unique<Table>(QStringLiteral("tblzaemi"), connection(),
                                    QLatin1String(schema::kLoansTable), schema::loanColumns());
        m_loans->Open();
        return *m_loans;
    }

    Connection* connection() {
        if (!m_connection) {
            m_connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
            m_connection->open(m_db->filePath(), QLatin1String(TestDatabase::kPassword));
        }
        return m_connection.get();
    }

    QString ime(const DataSet& table) const {
        return table.FieldByName(QStringLiteral("ime"))->AsString();
    }

    void addThree() {
        m_db->addContact({{"ime", "Ana"}, {"familia", "Petrova"}});
        m_db->addContact({{"ime", "Boris"}, {"familia", "Ivanov"}});
        m_db->addContact({{"ime", "Vera"}, {"familia", "Koleva"}});
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Table> m_contacts;
    std::unique_ptr<Table> m_loans;

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        FormatSettings::setShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    }
    void cleanup() {
        m_contacts.reset();
        m_loans.reset();
        m_connection.reset();
        m_db.reset();
        FormatSettings::resetToSystem();
    }

    void openAndWalk() {
        addThree();
        Table& table = openContacts();
        QVERIFY(table.Active());
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(table.RecordCount(), 3);
        QStringList names;
        for (table.First(); !table.Eof(); table.Next())
            names << ime(table);
        QCOMPARE(names, (QStringList{"Ana", "Boris", "Vera"}));
        QCOMPARE(ime(table), QStringLiteral("Vera")); // Eof leaves the cursor on the last row
        table.Prior();
        QCOMPARE(ime(table), QStringLiteral("Boris"));
        table.Last();
        QVERIFY(table.Eof());
        table.First();
        QVERIFY(table.Bof());
        QVERIFY(!table.Eof());
    }

    void emptyTableIsEofAtOnce() {
        Table& table = openContacts();
        QVERIFY(table.Eof());
        QVERIFY(table.Bof());
        QVERIFY(table.IsEmpty());
        QCOMPARE(table.RecordCount(), 0);
        QCOMPARE(ime(table), QString());
        QCOMPARE(table.currentVisibleRow(), -1);
    }

    void nullsRead_data() {
        QTest::addColumn<QString>("column");
        for (const char* column : {"id", "ime", "rd", "other", "tel", "timer4", "ts4", "status"})
            QTest::newRow(column) << QString::fromLatin1(column);
    }
    void nullsRead() {
        QFETCH(QString, column);
        Table& table = openContacts();
        table.Append(); // every column of a new row is null, the key too
        const Field* field = table.FieldByName(column);
        QVERIFY(field->IsNull());
        QCOMPARE(field->AsString(), QString());
        QCOMPARE(field->AsWideString(), QString());
        QCOMPARE(field->AsInteger(), 0);
        QCOMPARE(field->AsDateTime(), 0.0);
        QCOMPARE(field->displayText(), QString());
    }

    void fieldsAreComponents() {
        Table& table = openContacts();
        QCOMPARE(table.FieldByName("ime")->objectName(), QStringLiteral("tbldanniime"));
        QCOMPARE(table.Fields().constLast()->FieldName(), QStringLiteral("fullnames"));
        QVERIFY(table.FieldByName("fullnames")->ReadOnly());
        QVERIFY(table.FieldByName("id")->ReadOnly());
        QVERIFY(!table.FieldByName("ime")->ReadOnly());
        QCOMPARE(table.findChild<Field*>(QStringLiteral("tbldannits3")), table.FieldByName("ts3"));
        QCOMPARE(errorOf([&] { table.FieldByName("bday"); }),
                 QStringLiteral("tbldanni: Field 'bday' not found"));
        QCOMPARE(errorOf([&] { table.FieldByName("id")->setAsInteger(5); }),
                 QStringLiteral("tbldanni: Field 'id' cannot be modified"));
        Table& loans = openLoans();
        QCOMPARE(loans.FieldByName("date_back")->objectName(), QStringLiteral("tblzaemidate_back"));
        QCOMPARE(loans.FieldByName("date_back")->DisplayFormat(), QStringLiteral("dd.MM.yyyy"));
    }

    void wideAndNarrowText() {
        m_db->addContact({{"ime", "Ана"}, {"rd", 45000.0}, {"tel", "0888"}});
        Table& table = openContacts();
        QCOMPARE(table.FieldByName("ime")->AsWideString(), QStringLiteral("Ана"));
        QCOMPARE(table.FieldByName("rd")->AsString(), QStringLiteral("15.03.2023"));
        QCOMPARE(table.FieldByName("rd")->AsInteger(), 45000);
        QCOMPARE(table.FieldByName("id")->AsString(), QStringLiteral("1"));
    }

    void appendBeginsAPendingRow() {
        addThree();
        Table& table = openContacts();
        QSignalSpy states(&table, &DataSet::stateChanged);
        table.Append();
        QCOMPARE(table.State(), DataSetState::Insert);
        QCOMPARE(states.takeFirst().at(0).value<DataSetState>(), DataSetState::Insert);
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(table.visibleRowCount(), 4);
        QCOMPARE(table.currentVisibleRow(), 3);
        QVERIFY(table.isPendingNewRow(3));
        QCOMPARE(table.FieldByName("id")->AsInteger(), 0);
        QVERIFY(table.FieldByName("id")->IsNull());
        QCOMPARE(table.FieldByName("fullnames")->AsString(), QStringLiteral("     "));

        table.FieldByName("ime")->setAsString(QStringLiteral("Galya"));
        QCOMPARE(table.valueAt(3, table.FieldByName("ime")->index()), QVariant("Galya"));
        table.Post();
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(table.RecordCount(), 4);
        const int id = table.FieldByName("id")->AsInteger();
        QCOMPARE(id, 4);
        QCOMPARE(m_db->value("danni", "ime", id), QVariant("Galya"));
        QCOMPARE(m_db->count("danni"), 4);
    }

    void firstWriteBeginsEditOrNewRow() {
        Table& empty = openContacts();
        empty.FieldByName("ime")->setAsString(QStringLiteral("Ana"));
        QCOMPARE(empty.State(), DataSetState::Insert);
        empty.Post();
        QCOMPARE(m_db->count("danni"), 1);

        empty.FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        QCOMPARE(empty.State(), DataSetState::Edit);
        QCOMPARE(empty.RecordCount(), 1);
        QVERIFY(empty.Modified());
    }

    // Every move, Append, Refresh and an effective filter change settle the pending row.
    void settle_data() {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("First") << Operation([](DataSet& d) { d.First(); });
        QTest::newRow("Next") << Operation([](DataSet& d) { d.Next(); });
        QTest::newRow("Prior") << Operation([](DataSet& d) { d.Prior(); });
        QTest::newRow("Last") << Operation([](DataSet& d) { d.Last(); });
        QTest::newRow("moveTo") << Operation([](DataSet& d) { d.moveTo(2); });
        QTest::newRow("Append") << Operation([](DataSet& d) { d.Append(); });
        QTest::newRow("Refresh") << Operation([](DataSet& d) { d.Refresh(); });
        QTest::newRow("Filtered on") << Operation([](DataSet& d) {
            d.setFilter(QStringLiteral("id=2"));
            d.setFiltered(true);
        });
        QTest::newRow("Filtered off") << Operation([](DataSet& d) { d.setFiltered(false); });
    }
    void settle() {
        QFETCH(Operation, operation);
        addThree();
        Table& table = openContacts();
        table.setFiltered(QTest::currentDataTag() == QLatin1String("Filtered off"));
        table.Next();
        table.FieldByName("ime")->setAsString(QStringLiteral("Changed"));
        QCOMPARE(table.State(), DataSetState::Edit);
        operation(table);
        QVERIFY(table.State() != DataSetState::Edit);
        QCOMPARE(m_db->value("danni", "ime", 2), QVariant("Changed"));
        QCOMPARE(m_db->count("danni"), 3);
    }

    void settleDropsARowWithoutChanges_data() { settle_data(); }
    void settleDropsARowWithoutChanges() {
        QFETCH(Operation, operation);
        addThree();
        Table& table = openContacts();
        table.setFiltered(QTest::currentDataTag() == QLatin1String("Filtered off"));
        table.Append();
        operation(table);
        QCOMPARE(m_db->count("danni"), 3);
        table.Edit();
        operation(table);
        QCOMPARE(m_db->count("danni"), 3);
        QCOMPARE(m_db->value("danni", "ime", 2), QVariant("Boris"));
    }

    void newFilterTextWhileFilteredSettles() {
        for (int client : {1, 2})
            m_db->addLoan({{"what", "book"}, {"client_ID", client}});
        Table& loans = openLoans();
        loans.setFilter(QStringLiteral("client_ID=1"));
        loans.setFiltered(true);
        loans.FieldByName("what")->setAsString(QStringLiteral("pen"));
        loans.setFilter(QStringLiteral("client_ID=2"));
        QCOMPARE(loans.State(), DataSetState::Browse);
        QCOMPARE(m_db->value("zaemi", "what", 1), QVariant("pen"));
        QCOMPARE(loans.FieldByName("zaemi_ID")->AsInteger(), 2);
    }

    void pendingNewRowSavedByAMove() {
        addThree();
        Table& table = openContacts();
        table.Append();
        table.FieldByName("ime")->setAsString(QStringLiteral("Dana"));
        table.First();
        QCOMPARE(table.RecordCount(), 4);
        QCOMPARE(m_db->count("danni"), 4);
        QCOMPARE(ime(table), QStringLiteral("Ana"));
    }

    void writeThenUndoStillCountsAsAChange() {
        addThree();
        Table& table = openContacts();
        Field* name = table.FieldByName("ime");
        name->setAsString(QStringLiteral("X"));
        name->setAsString(QStringLiteral("Ana"));
        QVERIFY(table.Modified());
        table.Next();
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Ana"));
    }

    void moveToTheSameRowKeepsThePendingRow() {
        addThree();
        Table& table = openContacts();
        table.moveTo(1);
        table.FieldByName("ime")->setAsString(QStringLiteral("Changed"));
        table.moveTo(1);
        QCOMPARE(table.State(), DataSetState::Edit);
        QCOMPARE(m_db->value("danni", "ime", 2), QVariant("Boris"));
    }

    void cancelAndCloseDrop() {
        addThree();
        Table& table = openContacts();
        table.FieldByName("ime")->setAsString(QStringLiteral("Changed"));
        table.Cancel();
        QCOMPARE(ime(table), QStringLiteral("Ana"));
        table.Append();
        table.FieldByName("ime")->setAsString(QStringLiteral("New"));
        table.Close();
        QCOMPARE(m_db->count("danni"), 3);
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Ana"));
        QCOMPARE(errorOf([&] { table.Next(); }),
                 QStringLiteral("tbldanni: Cannot perform this operation on a closed dataset"));
    }

    void tooLongTextIsRefused_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("ime") << "ime" << QString(201, QLatin1Char('x'))
                             << "tbldanni: The value of 'ime' is too long: 201 characters, at "
                                "most 200";
        QTest::newRow("tel") << "tel" << QString(51, QLatin1Char('5'))
                             << "tbldanni: The value of 'tel' is too long: 51 characters, at most "
                                "50";
        QTest::newRow("Cyrillic counts characters, not bytes")
            << "ts1" << QString(201, QChar(0x0416))
            << "tbldanni: The value of 'ts1' is too long: 201 characters, at most 200";
        QTest::newRow("fits: 200 Cyrillic") << "ime" << QString(200, QChar(0x0416)) << "";
        QTest::newRow("fits: 50 characters beyond 16 bits")
            << "tel2" << QString("😀").repeated(50) << "";
        QTest::newRow("memo has no limit") << "other" << QString(5000, QLatin1Char('m')) << "";
    }
    void tooLongTextIsRefused() {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        m_db->addContact({{"ime", "Ana"}});
        Table& table = openContacts();
        table.FieldByName("familia")->setAsString(QStringLiteral("Petrova"));
        QCOMPARE(errorOf([&] { table.FieldByName(column)->setAsString(text); }), message);
        table.Post();
        const QVariant stored = m_db->value("danni", column, 1);
        QCOMPARE(stored, message.isEmpty() ? QVariant(text)
                                           : QVariant(column == "ime" ? "Ana" : QVariant()));
        QCOMPARE(m_db->value("danni", "familia", 1), QVariant("Petrova"));
    }

    void dateWrites_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("a date") << "29.02.2024" << QVariant(45351.0) << "";
        QTest::newRow("empty is null") << "" << QVariant() << "";
        QTest::newRow("no such day") << "31.02.2024" << QVariant(1.5)
                                     << "tbldanni: '31.02.2024' is not a valid date for field 'rd'";
        QTest::newRow("not a date")
            << "soon" << QVariant(1.5) << "tbldanni: 'soon' is not a valid date for field 'rd'";
    }
    void dateWrites() {
        QFETCH(QString, text);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        m_db->addContact({{"rd", 1.5}});
        Table& table = openContacts();
        QCOMPARE(errorOf([&] { table.FieldByName("rd")->setAsString(text); }), message);
        table.First();
        QCOMPARE(m_db->value("danni", "rd", 1), stored);
    }

    void deleteDropsAPendingNewRow() {
        addThree();
        Table& table = openContacts();
        table.Append();
        table.FieldByName("ime")->setAsString(QStringLiteral("New"));
        table.Delete();
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(m_db->count("danni"), 3);
    }

    void deleteRemovesTheCurrentRow() {
        addThree();
        Table& table = openContacts();
        table.Next();
        table.FieldByName("ime")->setAsString(QStringLiteral("Unsaved"));
        table.Delete();
        QCOMPARE(table.State(), DataSetState::Browse);
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(m_db->count("danni"), 2);
        QVERIFY(!m_db->value("danni", "ime", 2).isValid());
        QCOMPARE(ime(table), QStringLiteral("Vera"));
        table.Delete();
        QCOMPARE(ime(table), QStringLiteral("Ana"));
    }

    void deleteOnAnEmptyDataSet() {
        openContacts();
        QCOMPARE(errorOf([&] { m_contacts->Delete(); }),
                 QStringLiteral("tbldanni: Cannot perform this operation on an empty dataset"));
        Table& loans = openLoans();
        QCOMPARE(errorOf([&] { loans.Delete(); }),
                 QStringLiteral("tblzaemi: Cannot perform this operation on an empty dataset"));
        m_db->addLoan({{"client_ID", 1}});
        loans.Refresh();
        loans.setFilter(QStringLiteral("client_ID=2"));
        loans.setFiltered(true);
        QCOMPARE(errorOf([&] { loans.Delete(); }),
                 QStringLiteral("tblzaemi: Cannot perform this operation on an empty dataset"));
        QCOMPARE(m_db->count("zaemi"), 1);
    }

    void refreshKeepsTheCurrentRow() {
        addThree();
        Table& table = openContacts();
        table.moveTo(2);
        m_db->execute(QStringLiteral("UPDATE danni SET ime = 'Vesela' WHERE id = 3"));
        m_db->execute(QStringLiteral("DELETE FROM danni WHERE id = 1"));
        m_db->addContact({{"ime", "Zlatka"}});
        QCOMPARE(ime(table), QStringLiteral("Vera")); // the copy read at open
        table.Refresh();
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(ime(table), QStringLiteral("Vesela"));
        QCOMPARE(table.FieldByName("fullnames")->AsString(), QStringLiteral("Vesela   Koleva"));
    }

    // The rows a refresh or a close replaces are freed when the event loop runs; the rows read
    // in their place must stay whole.
    void replacedRowsFreedLaterLeaveTheNewOnes() {
        addThree();
        Table& table = openContacts();
        m_db->execute(QStringLiteral("UPDATE danni SET ime = 'Vesela' WHERE id = 3"));
        table.Refresh();
        table.Close();
        table.Open();
        QCoreApplication::sendPostedEvents();
        table.moveTo(2);
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(ime(table), QStringLiteral("Vesela"));
        QCOMPARE(table.FieldByName("fullnames")->AsString(), QStringLiteral("Vesela   Koleva"));
    }

    void refreshFindsTheSavedNewRow() {
        addThree();
        Table& table = openContacts();
        table.Append();
        table.FieldByName("ime")->setAsString(QStringLiteral("Dana"));
        table.Refresh();
        QCOMPARE(ime(table), QStringLiteral("Dana"));
        QCOMPARE(table.FieldByName("id")->AsInteger(), 4);
        QCOMPARE(table.State(), DataSetState::Browse);
    }

    void filter() {
        for (int client : {1, 2, 2, 3})
            m_db->addLoan({{"what", QStringLiteral("book %1").arg(client)}, {"client_ID", client}});
        Table& loans = openLoans();
        loans.setFilter(QStringLiteral("client_ID=2"));
        QCOMPARE(loans.RecordCount(), 4); // stored only while filtering is off
        loans.setFiltered(true);
        QCOMPARE(loans.RecordCount(), 2);
        QCOMPARE(loans.currentVisibleRow(), 0);
        QCOMPARE(loans.FieldByName("zaemi_ID")->AsInteger(), 2);
        loans.setFilter(QStringLiteral(" client_ID = 3 "));
        QCOMPARE(loans.RecordCount(), 1);
        QCOMPARE(loans.FieldByName("what")->AsString(), QStringLiteral("book 3"));
        loans.setFilter(QStringLiteral("client_ID=99"));
        QCOMPARE(loans.RecordCount(), 0);
        QVERIFY(loans.Eof());
        loans.setFiltered(false);
        QCOMPARE(loans.RecordCount(), 4);
        QCOMPARE(loans.currentVisibleRow(), 0);
        loans.setFilter(QString());
        loans.setFiltered(true);
        QCOMPARE(loans.RecordCount(), 4);
    }

    // Filtering again after a save, an insert or a delete must see the rows as they are now.
    void filterFollowsSavedChanges() {
        for (int client : {1, 2, 2})
            m_db->addLoan({{"what", "book"}, {"client_ID", client}});
        Table& loans = openLoans();
        loans.setFilter(QStringLiteral("client_ID=2"));
        loans.setFiltered(true);
        loans.FieldByName("client_ID")->setAsInteger(1);
        loans.setFilter(QStringLiteral("client_ID=1"));
        QCOMPARE(loans.RecordCount(), 2);
        loans.Append();
        loans.FieldByName("client_ID")->setAsInteger(3);
        loans.setFilter(QStringLiteral("client_ID=3"));
        QCOMPARE(loans.RecordCount(), 1);
        loans.Delete();
        loans.setFilter(QStringLiteral("client_ID=2"));
        QCOMPARE(loans.RecordCount(), 1);
        QCOMPARE(loans.FieldByName("zaemi_ID")->AsInteger(), 3);
        loans.setFilter(QStringLiteral("client_ID=3"));
        QCOMPARE(loans.RecordCount(), 0);
    }

    void refreshKeepsTheFilterAndTheRow() {
        for (int client : {2, 1, 2, 2})
            m_db->addLoan({{"what", "book"}, {"client_ID", client}});
        Table& loans = openLoans();
        loans.setFilter(QStringLiteral("client_ID=2"));
        loans.setFiltered(true);
        loans.Next();
        m_db->addLoan({{"what", "pen"}, {"client_ID", 2}});
        m_db->addLoan({{"what", "pen"}, {"client_ID", 1}});
        loans.Refresh();
        QCOMPARE(loans.RecordCount(), 4);
        QCOMPARE(loans.FieldByName("zaemi_ID")->AsInteger(), 3);
        QCOMPARE(loans.Lookup("zaemi_ID", 5, "what"), QVariant("pen"));
        QCOMPARE(loans.Lookup("zaemi_ID", 6, "what"), QVariant());
    }

    void sameFilterTextDoesNothing() {
        m_db->addLoan({{"what", "book"}, {"client_ID", 2}});
        Table& loans = openLoans();
        loans.setFilter(QStringLiteral("client_ID=2"));
        loans.setFiltered(true);
        loans.FieldByName("what")->setAsString(QStringLiteral("pen"));
        QSignalSpy notices(&loans, &DataSet::dataChanged);
        loans.setFilter(QStringLiteral("client_ID=2"));
        loans.setFiltered(true);
        QCOMPARE(loans.State(), DataSetState::Edit);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(m_db->value("zaemi", "what", 1), QVariant("book"));
    }

    void filterTextWhileOffDoesNotSettle() {
        m_db->addLoan({{"what", "book"}, {"client_ID", 2}});
        Table& loans = openLoans();
        loans.FieldByName("what")->setAsString(QStringLiteral("pen"));
        loans.setFilter(QStringLiteral("client_ID=5"));
        QCOMPARE(loans.State(), DataSetState::Edit);
    }

    void filterSyntaxRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("other operator") << "client_ID>2";
        QTest::newRow("not a number") << "client_ID=abc";
        QTest::newRow("no number") << "client_ID=";
        QTest::newRow("text field") << "what=3";
        QTest::newRow("unknown field") << "clientid=3";
        QTest::newRow("more conditions") << "client_ID=2 OR 1=1";
        QTest::newRow("quoted") << "client_ID='2'";
        QTest::newRow("decimal") << "client_ID=2.5";
    }
    void filterSyntaxRefused() {
        QFETCH(QString, text);
        Table& loans = openLoans();
        loans.setFilter(QStringLiteral("client_ID=1"));
        const QString message = errorOf([&] { loans.setFilter(text); });
        QVERIFY2(message.startsWith(QStringLiteral("tblzaemi: Cannot filter on '%1'").arg(text)),
                 qPrintable(message));
        QCOMPARE(loans.Filter(), QStringLiteral("client_ID=1"));
    }

    void notices() {
        addThree();
        Table& table = openContacts();
        DataSource source(QStringLiteral("DataSource1"));
        source.setDataSet(&table);
        QList<QPair<DataChange, QString>> seen;
        QStringList fullNamesAtNotice;
        connect(&source, &DataSource::dataChanged, this, [&](DataChange change, Field* field) {
            seen << qMakePair(change, field ? field->FieldName() : QString());
            if (table.Active())
                fullNamesAtNotice << table.FieldByName("fullnames")->AsString();
        });
        QSignalSpy dataChange(&source, &DataSource::dataChanged);
        QSignalSpy stateChange(&source, &DataSource::stateChanged);

        table.FieldByName("ime")->setAsString(QStringLiteral("Anka"));
        table.Next();
        table.Refresh();
        table.Append();
        table.Cancel();
        table.Close();
        table.Open();

        const QList<QPair<DataChange, QString>> expected = {
            {DataChange::FieldChanged, "ime"}, {DataChange::DataSetChanged, ""}, // saved
            {DataChange::RowMoved, ""},        {DataChange::DataSetChanged, ""}, // refresh
            {DataChange::DataSetChanged, ""},  {DataChange::DataSetChanged, ""}, // append, drop
            {DataChange::DataSetChanged, ""},  {DataChange::DataSetChanged, ""}, // close, open
        };
        QCOMPARE(seen, expected);
        QCOMPARE(fullNamesAtNotice.first(), QStringLiteral("Anka   Petrova"));
        QCOMPARE(dataChange.count(), expected.size());
        QCOMPARE(dataChange.first().at(1).value<Field*>(), table.FieldByName("ime"));
        QCOMPARE(dataChange.at(1).at(1).value<Field*>(), nullptr);
        QList<DataSetState> states;
        for (const QList<QVariant>& signal : stateChange)
            states << signal.at(0).value<DataSetState>();
        QCOMPARE(states, (QList<DataSetState>{DataSetState::Edit, DataSetState::Browse,
                                              DataSetState::Insert, DataSetState::Browse,
                                              DataSetState::Inactive, DataSetState::Browse}));
    }

    // A grid footer's count of the phones: the pending row's values count as the view shows them.
    void nonNullCountSeesThePendingRow_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<int>("count");
        auto tel = [](DataSet& d) {
            return d.FieldByName(QStringLiteral("tel"));
        };
        QTest::newRow("saved rows") << Operation([](DataSet&) {}) << 2;
        QTest::newRow("cleared in the edited row")
            << Operation([=](DataSet& d) { tel(d)->Clear(); }) << 1;
        QTest::newRow("typed into the edited row") << Operation([=](DataSet& d) {
            d.Next();
            tel(d)->setAsString(QStringLiteral("222"));
        }) << 3;
        QTest::newRow("a new row without one") << Operation([](DataSet& d) { d.Append(); }) << 2;
        QTest::newRow("a new row with one") << Operation([=](DataSet& d) {
            d.Append();
            tel(d)->setAsString(QStringLiteral("444"));
        }) << 3;
        QTest::newRow("filtered") << Operation([](DataSet& d) {
            d.setFilter(QStringLiteral("id=2"));
            d.setFiltered(true);
        }) << 0;
    }
    void nonNullCountSeesThePendingRow() {
        QFETCH(Operation, operation);
        QFETCH(int, count);
        m_db->addContact({{"ime", "Ana"}, {"tel", "111"}});
        m_db->addContact({{"ime", "Boris"}});
        m_db->addContact({{"ime", "Vera"}, {"tel", "333"}});
        Table& table = openContacts();
        operation(table);
        const int field = table.FieldByName(QStringLiteral("tel"))->index();
        QCOMPARE(table.nonNullCount(field), count);
        int shown = 0;
        for (int row = 0; row < table.visibleRowCount(); ++row)
            shown += table.valueAt(row, field).isNull() ? 0 : 1;
        QCOMPARE(shown, count);
    }

    void lookup() {
        addThree();
        Table& table = openContacts();
        QCOMPARE(table.Lookup("id", 2, "fullnames"), QVariant("Boris   Ivanov"));
        QCOMPARE(table.Lookup("id", 9, "fullnames"), QVariant());
        QCOMPARE(table.Lookup("id", QVariant(), "fullnames"), QVariant());
        QCOMPARE(table.Lookup("ime", "Vera", "id"), QVariant(3));
        table.moveTo(1);
        table.FieldByName("familia")->setAsString(QStringLiteral("Borisov"));
        table.Post();
        QCOMPARE(table.Lookup("id", 2, "fullnames"), QVariant("Boris   Borisov"));
        table.Delete();
        QCOMPARE(table.Lookup("id", 2, "fullnames"), QVariant());
        QCOMPARE(table.Lookup("id", 3, "ime"), QVariant("Vera"));
    }

    void lookupOfARepeatedValueFindsTheFirstVisibleRow() {
        for (const auto& [what, client] :
             {std::pair{"pen", 3}, {"book", 2}, {"cup", 3}, {"map", 2}})
            m_db->addLoan({{"what", what}, {"client_ID", client}});
        Table& loans = openLoans();
        QCOMPARE(loans.Lookup("client_ID", 3, "what"), QVariant("pen"));
        QCOMPARE(loans.Lookup("client_ID", 2, "what"), QVariant("book"));
        loans.moveTo(1);
        loans.Delete();
        QCOMPARE(loans.Lookup("client_ID", 2, "what"), QVariant("map"));
        loans.setFilter(QStringLiteral("client_ID=3"));
        loans.setFiltered(true);
        loans.Next();
        loans.FieldByName("client_ID")->setAsInteger(2);
        loans.Post();
        QCOMPARE(loans.Lookup("client_ID", 2, "what"), QVariant("cup"));
    }

    // What another program stored keeps its type and value in the rows held, also after the row
    // was edited and saved.
    void valuesReadAsStored_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("Cyrillic and beyond 16 bits")
            << "ime" << QVariant("Ана 😀") << QVariant(QStringLiteral("Ана 😀"));
        QTest::newRow("empty text") << "ime" << QVariant("") << QVariant(QStringLiteral(""));
        QTest::newRow("null") << "ime" << QVariant() << QVariant();
        QTest::newRow("key beyond 32 bits")
            << "id" << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40);
        QTest::newRow("number in a text column") << "tel" << QVariant(12345) << QVariant("12345");
        QTest::newRow("text in a date column") << "rd" << QVariant("soon") << QVariant("soon");
        QTest::newRow("whole number in a date column")
            << "rd" << QVariant(45000) << QVariant(45000.0);
        QTest::newRow("date-time") << "timer1" << QVariant(45000.75) << QVariant(45000.75);
        QTest::newRow("bytes in a memo")
            << "other" << QVariant(QByteArray("\0\xff", 2)) << QVariant(QByteArray("\0\xff", 2));
        const QString longMemo(100000, QLatin1Char('m'));
        QTest::newRow("memo past 64 KB") << "adres" << QVariant(longMemo) << QVariant(longMemo);
    }
    void valuesReadAsStored() {
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        m_db->execute(
            QStringLiteral("INSERT INTO danni (familia, %1) VALUES ('Petrova', ?)").arg(column),
            {stored});
        Table& table = openContacts();
        const Field* field = table.FieldByName(column);
        const auto check = [&] {
            QCOMPARE(field->value().typeId(), expected.typeId());
            QCOMPARE(field->value(), expected);
            QCOMPARE(table.valueAt(0, field->index()), expected);
        };
        check();
        table.FieldByName("familia")->setAsString(QStringLiteral("Ivanova"));
        table.Post();
        check();
        QCOMPARE(table.FieldByName("fullnames")->AsString().endsWith(QStringLiteral("Ivanova")),
                 true);
    }

    void emptyTextIsStoredAsNull() {
        m_db->addContact({{"ime", "Ana"}});
        Table& table = openContacts();
        table.FieldByName("ime")->setAsString(QString());
        table.Post();
        QVERIFY(!m_db->value("danni", "ime", 1).isValid());
        QCOMPARE(table.FieldByName("fullnames")->AsString(), QStringLiteral("     "));
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_store_dataset.moc"
