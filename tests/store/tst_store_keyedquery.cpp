// A keyed query lists the rows of the keys it is given, in their order, reads them when they are
// asked for, and reads them all from the state of the file at its open.
#include "KeyedQuery.h"

#include "Connection.h"
#include "PasswordSetting.h"
#include "Schema.h"
#include "StoreTestHelpers.h"
#include "TestDatabase.h"

#include <QTest>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace store;

namespace {

using Keys = std::vector<qint64>;

constexpr int kContacts = 200; // more than a few pages

QList<FieldDef> fields(const QStringList& texts) {
    return QList<FieldDef>{{QStringLiteral("id"), FieldType::AutoInc}} + queryFields(texts);
}

} // namespace

class TestKeyedQuery : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;

    std::unique_ptr<KeyedQuery> open(const Keys& keys, const QStringList& texts = {"ime"}) {
        auto query =
            std::make_unique<KeyedQuery>(QStringLiteral("qry"), m_connection.get(), fields(texts));
        query->setSQL(QStringLiteral("select * from danni"));
        query->setKeySource([keys] { return keys; });
        query->Open();
        return query;
    }

private slots:
    void init() {
        m_db = std::make_unique<TestDatabase>();
        m_db->execute("with recursive n(x) as (select 1 union all select x + 1 from n where x < "
                      "200) insert into danni (ime, tel) select 'C' || x, "
                      "case when x % 2 = 0 then x end from n");
        m_connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_connection->open(QLatin1String(schema::kDatabaseFileName),
                           PasswordSetting::databasePassword());
    }
    void cleanup() {
        m_connection.reset();
        m_db.reset();
    }

    void listsTheRowsOfTheKeysInTheirOrder_data() {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::newRow("none") << QList<qint64>{};
        QTest::newRow("one") << QList<qint64>{7};
        QTest::newRow("out of order") << QList<qint64>{150, 3, 99, 1};
        QTest::newRow("every one, backwards") << [] {
            QList<qint64> keys;
            for (qint64 key = kContacts; key >= 1; --key)
                keys << key;
            return keys;
        }();
    }
    void listsTheRowsOfTheKeysInTheirOrder() {
        QFETCH(QList<qint64>, keys);
        const auto query = open(Keys(keys.begin(), keys.end()));
        QCOMPARE(query->RecordCount(), keys.size());
        QCOMPARE(query->visibleRowCount(), keys.size());
        QCOMPARE(query->IsEmpty(), keys.isEmpty());
        QStringList byCursor;
        for (query->First(); !query->Eof(); query->Next())
            byCursor << query->FieldByName("ime")->AsString();
        QStringList expected;
        QStringList byView;
        for (int row = 0; row < keys.size(); ++row) {
            expected << QStringLiteral("C%1").arg(keys.at(row));
            byView << query->valueAt(row, query->FieldByName("ime")->index()).toString();
        }
        QCOMPARE(byCursor, expected);
        QCOMPARE(byView, expected);
        QCOMPARE(query->valueAt(int(keys.size()), 1), QVariant());
    }

    void footerCountsTheKeysAndTheOtherFieldsValues() {
        const auto query = open({2, 3, 4, 5, 6}, {"ime", "tel"});
        QCOMPARE(query->nonNullCount(query->FieldByName("id")->index()), 5);
        QCOMPARE(query->nonNullCount(query->FieldByName("tel")->index()), 3);
    }

    void rowsReadLaterComeFromTheFileAsItWasAtTheOpen() {
        Keys keys;
        for (qint64 key = 1; key <= kContacts; ++key)
            keys.push_back(key);
        const auto query = open(keys);
        const int ime = query->FieldByName("ime")->index();
        QCOMPARE(query->valueAt(0, ime).toString(), QStringLiteral("C1"));
        m_db->execute("update danni set ime = 'changed' where id = 180");
        m_db->execute("delete from danni where id = 190");
        QCOMPARE(query->valueAt(179, ime).toString(), QStringLiteral("C180"));
        QCOMPARE(query->valueAt(189, ime).toString(), QStringLiteral("C190"));
        query->Close();
        query->Open();
        QCOMPARE(query->valueAt(179, ime).toString(), QStringLiteral("changed"));
        QCOMPARE(query->valueAt(189, ime), QVariant()); // a key without a row
    }

    void aResultLackingAFieldIsRefused_data() {
        QTest::addColumn<QList<qint64>>("keys");
        QTest::newRow("with keys") << QList<qint64>{1, 2};
        QTest::newRow("without a key") << QList<qint64>{};
    }
    void aResultLackingAFieldIsRefused() {
        QFETCH(QList<qint64>, keys);
        KeyedQuery query(QStringLiteral("qry"), m_connection.get(), fields({"ime", "nosuch"}));
        query.setSQL(QStringLiteral("select * from danni"));
        query.setKeySource([&] { return Keys(keys.begin(), keys.end()); });
        QCOMPARE(errorOf([&] { query.Open(); }), QStringLiteral("qry: Field 'nosuch' not found"));
        QVERIFY(!query.Active());
        QCOMPARE(query.visibleRowCount(), 0);
    }

    void aFailingKeySourceLeavesTheQueryClosed() {
        KeyedQuery query(QStringLiteral("qry"), m_connection.get(), fields({"ime"}));
        query.setSQL(QStringLiteral("select * from danni"));
        query.setKeySource([]() -> Keys { throw Error(QStringLiteral("qry"), "no keys"); });
        QCOMPARE(errorOf([&] { query.Open(); }), QStringLiteral("qry: no keys"));
        QVERIFY(!query.Active());
        // The file is no longer held at that state: the next open sees another's change.
        m_db->execute("update danni set ime = 'changed' where id = 1");
        query.setKeySource([] { return Keys{1}; });
        query.Open();
        QCOMPARE(query.FieldByName("ime")->AsString(), QStringLiteral("changed"));
    }

    void isReadOnly() {
        const auto query = open({1});
        QVERIFY(!errorOf([&] { query->Edit(); }).isEmpty());
        QVERIFY(!errorOf([&] { query->setFiltered(true); }).isEmpty());
        QCOMPARE(query->FieldByName("ime")->AsString(), QStringLiteral("C1"));
    }
};

QTEST_MAIN(TestKeyedQuery)
#include "tst_store_keyedquery.moc"
