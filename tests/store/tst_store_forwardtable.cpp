// The forward-only read: it delivers what the whole-table read delivers, row by row, and the
// event scan over it raises the same alerts; its count and rows are one snapshot of the file;
// the Full name is computed only when read; what it cannot do is refused.
#include "Connection.h"
#include "DateTime.h"
#include "Error.h"
#include "EventScan.h"
#include "ForwardTable.h"
#include "FullName.h"
#include "ManualClock.h"
#include "Schema.h"
#include "Statement.h"
#include "StoreTestHelpers.h"
#include "Table.h"
#include "TestDatabase.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace store;

Q_DECLARE_METATYPE(std::function<void(store::DataSet&)>)

namespace {

using Operation = std::function<void(DataSet&)>;
using Contacts = QList<QVariantMap>;

double dayOf(int year, int month, int day) {
    return datetime::fromDate(QDate(year, month, day));
}

// Every field of every row as a reader sees it, with the cursor's ends on the way.
QStringList walk(DataSet& contacts) {
    QStringList seen{QStringLiteral("count %1").arg(contacts.RecordCount())};
    for (contacts.First(); !contacts.Eof(); contacts.Next()) {
        QStringList row;
        for (const Field* field : contacts.Fields()) {
            row << (field->IsNull() ? QStringLiteral("null")
                                    : field->AsString() + QLatin1Char('|') +
                                          QString::number(field->AsDateTime(), 'g', 17));
        }
        seen << (contacts.Bof() ? QStringLiteral("bof ") : QString()) + row.join(QLatin1Char(','));
    }
    return seen;
}

QStringList scanLog(DataSet& contacts, const QDateTime& now) {
    ManualClock clock(now);
    QStringList log;
    const ScanHooks hooks{[&log](int rows) { log << QStringLiteral("start %1").arg(rows); },
                          [&log] { log << QStringLiteral("step"); },
                          [&log] {
                              log << QStringLiteral("finish");
                          }};
    runEventScan(contacts, hooks, clock, [&log](const QString& text) { log << text; });
    return log;
}

} // namespace

class TestForwardTable : public QObject {
    Q_OBJECT

private:
    Connection* connection() {
        if (!m_connection) {
            m_connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
            m_connection->open(m_db->filePath(), QLatin1String(TestDatabase::kPassword));
        }
        return m_connection.get();
    }

    ForwardTable& openForward() {
        m_forward = std::make_unique<ForwardTable>(QStringLiteral("tbldanni"), connection(),
                                                   QLatin1String(schema::kContactsTable),
                                                   schema::vantikContactFields());
        m_forward->setOnCalcFields([this](DataSet* dataSet) {
            ++m_calculations;
            calculateFullName(dataSet);
        });
        m_forward->Open();
        return *m_forward;
    }

    Table& openWhole() {
        m_whole = std::make_unique<Table>(QStringLiteral("whole"), connection(),
                                          QLatin1String(schema::kContactsTable),
                                          schema::vantikContactFields());
        m_whole->setOnCalcFields(calculateFullName);
        m_whole->Open();
        return *m_whole;
    }

    void addThree() {
        m_db->addContact({{"ime", "Ana"}});
        m_db->addContact({{"ime", "Boris"}});
        m_db->addContact({{"ime", "Vera"}});
    }

    QString ime(const DataSet& contacts) const {
        return contacts.FieldByName(QStringLiteral("ime"))->AsString();
    }

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<ForwardTable> m_forward;
    std::unique_ptr<Table> m_whole;
    int m_calculations = 0;

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        m_calculations = 0;
    }
    void cleanup() {
        m_forward.reset();
        m_whole.reset();
        m_connection.reset();
        m_db.reset();
    }

    void sameAsTheWholeTable_data() {
        QTest::addColumn<Contacts>("contacts");
        QTest::addColumn<QDateTime>("now");
        const QDateTime newYearsEve(QDate(2026, 12, 30), QTime(12, 0));
        QTest::newRow("no contacts") << Contacts{} << newYearsEve;
        QTest::newRow("only nulls") << Contacts{{}, {}} << newYearsEve;
        QTest::newRow("due birthdays and events, in order")
            << Contacts{{{"ime", "Ana"},
                         {"prezime", "Maria"},
                         {"familia", "Petrova"},
                         {"rd", dayOf(1980, 1, 1)},
                         {"timer2", dayOf(2026, 12, 31)},
                         {"ts2", "Dentist"},
                         {"timer4", dayOf(2026, 12, 30) + 0.75},
                         {"ts4", ""}},
                        {{"ime", "Nobody"}, {"rd", dayOf(1990, 3, 5)}},
                        {{"familia", "Georgiev"},
                         {"rd", dayOf(1970, 12, 30)},
                         {"timer1", dayOf(2027, 1, 1)},
                         {"ts1", "Party"},
                         {"timer3", dayOf(2025, 12, 30)},
                         {"ts3", "Last year"}}}
            << newYearsEve;
        QTest::newRow("texts beyond Latin-1, names cut at 250")
            << Contacts{{{"ime", "Ана"},
                         {"familia", "Müller"},
                         {"rd", dayOf(1980, 6, 10)},
                         {"timer1", dayOf(2026, 6, 10)},
                         {"ts1", "Рожден ден"}},
                        {{"ime", QString(200, QLatin1Char('A'))},
                         {"prezime", QString(200, QLatin1Char('B'))},
                         {"rd", dayOf(2000, 6, 11)}}}
            << QDateTime(QDate(2026, 6, 10), QTime(9, 0));
        QTest::newRow("texts where dates belong")
            << Contacts{{{"rd", "not a date"}, {"timer1", "soon"}, {"ts1", "never"}}}
            << QDateTime(QDate(2026, 12, 28), QTime(8, 0));
        QTest::newRow("numbers and bytes where texts belong, a large number for a date")
            << Contacts{{{"ime", 42},
                         {"familia", QByteArray("\0bytes", 6)},
                         {"rd", dayOf(1980, 12, 30)},
                         {"timer3", qint64(1) << 40},
                         {"ts3", 7.5}}}
            << QDateTime(QDate(2026, 12, 30), QTime(12, 0));
        QTest::newRow("unset and day-0 dates with a time of day")
            << Contacts{{{"rd", 0.0}, {"timer1", 0.0}, {"ts1", "never"}},
                        {{"rd", 0.25}, {"timer1", 0.5}, {"ts1", "never either"}}}
            << QDateTime(QDate(2026, 12, 28), QTime(8, 0));
    }
    void sameAsTheWholeTable() {
        QFETCH(Contacts, contacts);
        QFETCH(QDateTime, now);
        for (const QVariantMap& contact : contacts)
            m_db->addContact(contact);
        ForwardTable& forward = openForward();
        Table& whole = openWhole();
        QCOMPARE(forward.IsEmpty(), whole.IsEmpty());
        QCOMPARE(walk(forward), walk(whole));
        QCOMPARE(scanLog(forward, now), scanLog(whole, now));
        QCOMPARE(forward.State(), DataSetState::Browse);
    }

    // Rows another program commits after the read began are not delivered, nor counted, and a
    // name it changes meanwhile is read as it was; the next read sees them.
    void countAndRowsAreOneSnapshot() {
        addThree();
        ForwardTable& forward = openForward();
        m_db->addContact({{"ime", "Later"}});
        m_db->execute(QStringLiteral("UPDATE danni SET ime = 'Changed' WHERE ime = 'Boris'"));
        QStringList names;
        for (forward.First(); !forward.Eof(); forward.Next())
            names << ime(forward);
        QCOMPARE(names, (QStringList{"Ana", "Boris", "Vera"}));
        QCOMPARE(forward.RecordCount(), 3);

        forward.First();
        QCOMPARE(forward.RecordCount(), 4);
        QCOMPARE(ime(forward), QStringLiteral("Ana"));
        forward.Next();
        QCOMPARE(ime(forward), QStringLiteral("Changed"));
    }

    // Before any move, First keeps the read that the count came from, also when it has no rows.
    void firstBeforeAMoveKeepsTheRead() {
        ForwardTable& forward = openForward();
        m_db->addContact({{"ime", "Later"}});
        QCOMPARE(forward.RecordCount(), 0);
        forward.First();
        QVERIFY(forward.Eof());
        QCOMPARE(forward.RecordCount(), 0);
        forward.Refresh();
        QCOMPARE(forward.RecordCount(), 1);
        QCOMPARE(ime(forward), QStringLiteral("Later"));
    }

    // The file's log can be reset once the last row is read: the read no longer holds its
    // snapshot, which would keep another program's checkpoint from completing.
    void theEndOfTheReadReleasesTheFile() {
        addThree();
        ForwardTable& forward = openForward();
        m_db->addContact({{"ime", "Later"}});
        // Frames of the log left behind by a checkpoint that waits for nobody.
        const auto checkpointBlocked = [this] {
            Statement checkpoint(m_db->connection(),
                                 QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"),
                                 QStringLiteral("writer"));
            checkpoint.step();
            return checkpoint.column(2).toInt() < checkpoint.column(1).toInt();
        };
        QVERIFY(checkpointBlocked());
        while (!forward.Eof())
            forward.Next();
        QVERIFY(!checkpointBlocked());
    }

    void fullNameOnlyWhenRead() {
        m_db->addContact({{"ime", "Ana"}, {"familia", "Petrova"}});
        m_db->addContact({{"prezime", "Maria"}});
        ForwardTable& forward = openForward();
        const Field* fullName = forward.FieldByName(QStringLiteral("fullnames"));
        forward.FieldByName(QStringLiteral("rd"))->AsDateTime();
        QCOMPARE(m_calculations, 0);
        QCOMPARE(fullName->AsString(), QStringLiteral("Ana   Petrova"));
        QCOMPARE(fullName->AsString(), QStringLiteral("Ana   Petrova"));
        QCOMPARE(m_calculations, 1);
        forward.Next();
        QCOMPARE(m_calculations, 1);
        QCOMPARE(fullName->AsString(), QStringLiteral("  Maria  "));
        QCOMPARE(m_calculations, 2);
        forward.Next();
        QVERIFY(forward.Eof());
        QVERIFY(fullName->IsNull());
        QCOMPARE(m_calculations, 2);
    }

    void refused_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        const QString forwardOnly =
            QStringLiteral("tbldanni: Cannot perform this operation on a forward-only dataset");
        const QString readOnly = QStringLiteral("tbldanni: Cannot modify a read-only dataset");
        QTest::newRow("Prior") << Operation([](DataSet& d) { d.Prior(); }) << forwardOnly;
        QTest::newRow("Last") << Operation([](DataSet& d) { d.Last(); }) << forwardOnly;
        QTest::newRow("filter") << Operation([](DataSet& d) { d.setFiltered(true); })
                                << forwardOnly;
        QTest::newRow("Edit") << Operation([](DataSet& d) { d.Edit(); }) << readOnly;
        QTest::newRow("Append") << Operation([](DataSet& d) { d.Append(); }) << readOnly;
        QTest::newRow("write a field")
            << Operation([](DataSet& d) { d.FieldByName("ime")->setAsString("x"); })
            << QStringLiteral("tbldanni: Field 'ime' cannot be modified");
        const QString closed =
            QStringLiteral("tbldanni: Cannot perform this operation on a closed dataset");
        QTest::newRow("First when closed") << Operation([](DataSet& d) {
            d.Close();
            d.First();
        }) << closed;
        QTest::newRow("Next when closed") << Operation([](DataSet& d) {
            d.Close();
            d.Next();
        }) << closed;
        QTest::newRow("read when closed") << Operation([](DataSet& d) {
            d.Close();
            d.FieldByName("rd")->AsDateTime();
        }) << closed;
    }
    void refused() {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        addThree();
        ForwardTable& forward = openForward();
        forward.Next();
        QCOMPARE(errorOf([&] { operation(forward); }), message);
        QCOMPARE(m_db->count(QStringLiteral("danni")), 3);
    }

    void missingTableFailsTheOpen() {
        m_db->execute(QStringLiteral("DROP TABLE danni"));
        QVERIFY(errorOf([this] { openForward(); }).startsWith(QStringLiteral("tbldanni: ")));
        QVERIFY(!m_forward->Active());
    }
};

QTEST_GUILESS_MAIN(TestForwardTable)
#include "tst_store_forwardtable.moc"
