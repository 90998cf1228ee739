// The contacts held in memory for searches and month picks list exactly the ids that the queries
// they stand for list, in the same order, before and after another connection changes the file.
#include "ContactSearch.h"

#include "Connection.h"
#include "DateTime.h"
#include "PasswordSetting.h"
#include "Query.h"
#include "Schema.h"
#include "StoreTestHelpers.h"
#include "TestDatabase.h"

#include <QTest>

#include <memory>
#include <vector>

using namespace store;

namespace {

using Ids = std::vector<qint64>;

constexpr char kSearchQuery[] = "select id from danni where contains_ci_any(:part, ime, prezime, "
                                "familia, other, adres, tel, tel1, tel2)";
constexpr char kMonthQuery[] = "select id from danni where month(rd) = :month";

double day(int year, int month, int dayOfMonth) {
    return datetime::fromDate(QDate(year, month, dayOfMonth));
}

void addContacts(TestDatabase& db) {
    db.addContact({{"ime", "Ivan"}, {"prezime", "Petrov"}, {"rd", day(1985, 1, 5)}});
    db.addContact({{"ime", "Ана"}, {"familia", "ПЕТРОВА"}, {"adres", "ул. Витоша 12\nСофия"}});
    db.addContact({{"ime", "Kelvin"}, {"other", QString::fromUtf8("20 \u212A")}});
    db.addContact({{"ime", "Straße"}, {"tel", "+359 88 123"}, {"rd", day(1990, 2, 14) + 0.75}});
    db.addContact({{"other", "50% done_ok [draft] O'Neil"}, {"rd", day(1850, 12, 25) - 0.25}});
    db.addContact({{"ime", ""}, {"rd", 0.0}}); // an empty text: contains only the empty part
    db.addContact({{"ts1", "Party"}, {"status", "ivan"}, {"rd", day(2001, 10, 20)}});
    db.addContact({{"tel2", "ΣΊΣΥΦΟΣ"}, {"tel1", "ǅemal"}, {"adres", "Ⱥ ﬀ 😀"}});
    db.addContact({{"prezime", "İpek"}, {"familia", "MÜLLER"}, {"rd", day(1977, 10, 31)}});
    // A number and a text in the wrong form, as another program may have stored them.
    db.execute("insert into danni (tel, rd) values (1880, 'soon')");
    db.execute("insert into danni (ime) values (cast(x'c1814e' as text))"); // overlong "A", "N"
    db.execute("insert into danni (familia) values (cast(x'4e80ff41' as text))");
}

Ids queried(Connection& connection, const char* sql, const QString& parameter,
            const QVariant& value) {
    Query query(QStringLiteral("qry"), &connection, queryFields({"id"}, FieldType::AutoInc));
    query.setSQL(QLatin1String(sql));
    query.setParameter(parameter, value);
    query.Open();
    Ids ids;
    for (query.First(); !query.Eof(); query.Next())
        ids.push_back(query.FieldByName("id")->AsInteger());
    return ids;
}

Ids searched(Connection& connection, const QString& part) {
    return queried(connection, kSearchQuery, QStringLiteral("part"), part);
}

} // namespace

class TestContactSearch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;

    void openFile() {
        m_connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_connection->open(QLatin1String(schema::kDatabaseFileName),
                           PasswordSetting::databasePassword());
    }

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>();
        addContacts(*m_db);
        openFile();
    }
    void cleanupTestCase() {
        m_connection.reset();
        m_db.reset();
    }

    void searchListsWhatTheQueryLists_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("listed"); // by the query; guards the table against empty cases
        QTest::newRow("Latin") << "ivan" << 1;
        QTest::newRow("Latin, other case") << "PETROV" << 1;
        QTest::newRow("Cyrillic, other case") << "петров" << 1;
        QTest::newRow("Cyrillic across a line break") << "12\nсоф" << 1;
        QTest::newRow("Kelvin sign by k") << "k" << 3;
        QTest::newRow("k by the Kelvin sign") << QString::fromUtf8("\u212A") << 3;
        QTest::newRow("sharp s") << "ß" << 1;
        QTest::newRow("capital sharp s") << QString::fromUtf8("\u1E9E") << 1;
        QTest::newRow("final sigma") << "ς" << 1;
        QTest::newRow("Greek lower case") << "σίσυφος" << 1;
        QTest::newRow("title-case digraph") << "ǆ" << 1;
        QTest::newRow("folds longer") << "ⱥ" << 1;
        QTest::newRow("ligature") << "ﬀ" << 1;
        QTest::newRow("beyond the first plane") << "😀" << 1;
        QTest::newRow("dotted capital I") << "i̇" << 0;
        QTest::newRow("dotted capital I itself") << "İ" << 1;
        QTest::newRow("German, upper case") << "müller" << 1;
        QTest::newRow("percent") << "%" << 1;
        QTest::newRow("underscore") << "_" << 1;
        QTest::newRow("apostrophe") << "'" << 1;
        QTest::newRow("bracket") << "[" << 1;
        QTest::newRow("a number stored as a number") << "88" << 2;
        QTest::newRow("empty: every contact with a searched field") << "" << 11;
        QTest::newRow("a malformed text's valid part") << "n" << 5;
        QTest::newRow("an overlong form is no letter") << "an" << 1;
        QTest::newRow("a stray byte is no replacement character") << QString(QChar(0xFFFD)) << 0;
        QTest::newRow("a field not searched") << "party" << 0;
        QTest::newRow("no match") << "zzz" << 0;
    }
    void searchListsWhatTheQueryLists() {
        QFETCH(QString, part);
        QFETCH(int, listed);
        const Ids expected = searched(*m_connection, part);
        QCOMPARE(int(expected.size()), listed);
        ContactSearch contacts(m_connection.get(), QStringLiteral("qry"));
        contacts.refresh();
        QCOMPARE(contacts.containing(part), expected);
    }

    void monthListsWhatTheQueryLists_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("listed");
        QTest::newRow("January") << 1 << 1;
        QTest::newRow("February, with a time of day") << 2 << 1;
        QTest::newRow("October") << 10 << 2;
        QTest::newRow("December, before day zero") << 12 << 1;
        QTest::newRow("no one in June") << 6 << 0;
        QTest::newRow("zero: the month of no date") << 0 << 0;
        QTest::newRow("past December") << 13 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void monthListsWhatTheQueryLists() {
        QFETCH(int, month);
        QFETCH(int, listed);
        const Ids expected = queried(*m_connection, kMonthQuery, QStringLiteral("month"), month);
        QCOMPARE(int(expected.size()), listed);
        ContactSearch contacts(m_connection.get(), QStringLiteral("qry"));
        contacts.refresh();
        QCOMPARE(contacts.bornIn(month), expected);
    }

    void allListsEveryContactInTheTablesOrder() {
        ContactSearch contacts(m_connection.get(), QStringLiteral("qry"));
        contacts.refresh();
        QCOMPARE(contacts.all(), queried(*m_connection, "select id from danni where :x is null",
                                         QStringLiteral("x"), QVariant()));
    }

    // Enough contacts that the search runs in several parts, each over its own contacts.
    void searchOfManyContactsListsWhatTheQueryLists_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("in most contacts") << "1";
        QTest::newRow("in every 97th") << "needle";
        QTest::newRow("the first contact") << "n1,";
        QTest::newRow("the last contact") << "n20000,";
        QTest::newRow("in none") << "n20001,";
    }
    void searchOfManyContactsListsWhatTheQueryLists() {
        QFETCH(QString, part);
        TestDatabase db;
        db.execute(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
            "insert into danni (ime, other) select 'n' || i || ',', "
            "case when i % 97 = 0 then 'a NEEDLE' end from n");
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(QLatin1String(schema::kDatabaseFileName),
                        PasswordSetting::databasePassword());
        ContactSearch contacts(&connection, QStringLiteral("qry"));
        contacts.refresh();
        QCOMPARE(contacts.containing(part), searched(connection, part));
    }

    void anotherConnectionsChangeIsSeenAtTheNextRefresh_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("part");
        QTest::newRow("contact added") << "insert into danni (ime) values ('Karivan')"
                                       << "ivan";
        QTest::newRow("text changed") << "update danni set other = 'IVANA' where id = 3"
                                      << "ivan";
        QTest::newRow("text set to null") << "update danni set ime = null where id = 1"
                                          << "ivan";
        QTest::newRow("contact deleted") << "delete from danni where id = 2"
                                         << "";
        QTest::newRow("birth date changed")
            << "update danni set rd = 33000 where id = 3" // 7 May 1990
            << "k";
        QTest::newRow("rows reordered by a new key") << "update danni set id = 100 where id = 1"
                                                     << "";
    }
    void anotherConnectionsChangeIsSeenAtTheNextRefresh() {
        QFETCH(QString, change);
        QFETCH(QString, part);
        // A file of its own, since the change stays.
        TestDatabase db;
        addContacts(db);
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(QLatin1String(schema::kDatabaseFileName),
                        PasswordSetting::databasePassword());
        ContactSearch contacts(&connection, QStringLiteral("qry"));
        contacts.refresh();
        QCOMPARE(contacts.containing(part), searched(connection, part));

        db.execute(change);
        contacts.refresh();
        QCOMPARE(contacts.containing(part), searched(connection, part));
        QCOMPARE(contacts.bornIn(5), queried(connection, kMonthQuery, "month", 5));
    }

    void errorsCarryTheComponentName() {
        ContactSearch contacts(m_connection.get(), QStringLiteral("qry"));
        m_db->execute("alter table danni rename to danni_away");
        const QString error = errorOf([&] { contacts.refresh(); });
        m_db->execute("alter table danni_away rename to danni");
        QCOMPARE(error, QStringLiteral("qry: no such table: danni"));
        contacts.refresh();
        QCOMPARE(contacts.containing("ivan"), searched(*m_connection, "ivan"));
    }
};

QTEST_MAIN(TestContactSearch)
#include "tst_store_contactsearch.moc"
