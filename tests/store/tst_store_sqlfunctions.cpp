// The SQL functions that the programs register on every connection, and how query parameters
// reach the engine. None of these cases changes the file, so they share one file and one
// connection: each open of an encrypted file costs a key derivation.
#include "Connection.h"
#include "Error.h"
#include "PasswordSetting.h"
#include "Query.h"
#include "Schema.h"
#include "StoreTestHelpers.h"
#include "TestDatabase.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace store;

namespace {

// The whole number a one-row query returns as "r".
int resultOf(Connection& connection, const QString& sql,
             const QList<std::pair<QString, QVariant>>& parameters) {
    Query query(QStringLiteral("qry"), &connection, queryFields({"r"}, FieldType::Integer));
    query.setSQL(sql);
    for (const auto& [name, value] : parameters)
        query.setParameter(name, value);
    query.Open();
    return query.FieldByName("r")->AsInteger();
}

} // namespace

class TestSqlFunctions : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Connection> m_connection;

private slots:
    void initTestCase() {
        m_db = std::make_unique<TestDatabase>();
        for (const char* name : {"Ana", "O'Brien", "100%", "a_b", "[x]", "x' OR 1=1 --", "ab", "x"})
            m_db->addContact({{"ime", QString::fromUtf8(name)}});
        m_connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"));
        m_connection->open(QLatin1String(schema::kDatabaseFileName),
                           PasswordSetting::databasePassword());
    }
    void cleanupTestCase() {
        m_connection.reset();
        m_db.reset();
    }

    void parametersAreTakenLiterally_data() {
        QTest::addColumn<QString>("value");
        for (const char* text :
             {"O'Brien", "100%", "a_b", "[x]", "x' OR 1=1 --", "\"; DROP TABLE danni; --"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void parametersAreTakenLiterally() {
        QFETCH(QString, value);
        Query query(QStringLiteral("qry"), m_connection.get(), queryFields({"ime"}));
        query.setSQL(QStringLiteral("SELECT ime FROM danni WHERE ime = :name"));
        query.setParameter(QStringLiteral("name"), value);
        query.Open();
        QCOMPARE(query.RecordCount(), value.startsWith(QLatin1Char('"')) ? 0 : 1);
        if (query.RecordCount() == 1)
            QCOMPARE(query.FieldByName("ime")->AsString(), value);

        query.setSQL(QStringLiteral("SELECT ime FROM danni WHERE contains_ci(ime, :part)"));
        query.setParameter(QStringLiteral(":part"), value.left(1) == "x" ? value : value.right(2));
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            QVERIFY(query.FieldByName("ime")->AsString().contains(
                value.left(1) == "x" ? value : value.right(2), Qt::CaseInsensitive));
        }
        QCOMPARE(m_db->count("danni"), 8);
    }

    void dayAndMonth_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("day");
        QTest::addColumn<QVariant>("month");
        QTest::newRow("leap day with a time") << QVariant(45351.5) << QVariant(29) << QVariant(2);
        QTest::newRow("0 is not set") << QVariant(0.0) << QVariant() << QVariant();
        QTest::newRow("integer 0 is not set") << QVariant(0) << QVariant() << QVariant();
        QTest::newRow("day zero with a time") << QVariant(0.25) << QVariant(30) << QVariant(12);
        QTest::newRow("before day zero") << QVariant(-1.25) << QVariant(29) << QVariant(12);
        QTest::newRow("an integer") << QVariant(45000) << QVariant(15) << QVariant(3);
        QTest::newRow("null") << QVariant() << QVariant() << QVariant();
        QTest::newRow("text") << QVariant("soon") << QVariant() << QVariant();
        QTest::newRow("out of range") << QVariant(1e300) << QVariant() << QVariant();
    }
    void dayAndMonth() {
        QFETCH(QVariant, value);
        QFETCH(QVariant, day);
        QFETCH(QVariant, month);
        Query query(QStringLiteral("qry"), m_connection.get(),
                    queryFields({"d", "m"}, FieldType::SmallInt));
        query.setSQL(QStringLiteral("SELECT day(:v) AS d, month(:v) AS m"));
        query.setParameter(QStringLiteral("v"), value);
        query.Open();
        QCOMPARE(query.FieldByName("d")->value(), day);
        QCOMPARE(query.FieldByName("m")->value(), month);
    }

    void containsCi_data() {
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QVariant>("part");
        QTest::addColumn<int>("found");
        QTest::newRow("Cyrillic, other case") << QVariant("Ана Петрова") << QVariant("ана") << 1;
        QTest::newRow("Cyrillic inside") << QVariant("Ана Петрова") << QVariant("ПЕТР") << 1;
        QTest::newRow("umlaut") << QVariant("Ärger") << QVariant("ä") << 1;
        QTest::newRow("accented") << QVariant("José") << QVariant("JOSÉ") << 1;
        QTest::newRow("ASCII") << QVariant("Anna Smith") << QVariant("SMI") << 1;
        QTest::newRow("ASCII, absent") << QVariant("Anna Smith") << QVariant("smyth") << 0;
        QTest::newRow("ASCII part in Cyrillic text")
            << QVariant("Ана Smith") << QVariant("sm") << 1;
        QTest::newRow("Cyrillic part in ASCII text") << QVariant("Ana") << QVariant("Ана") << 0;
        QTest::newRow("empty part") << QVariant("Ana") << QVariant("") << 1;
        QTest::newRow("null text") << QVariant() << QVariant("a") << 0;
        QTest::newRow("null part") << QVariant("Ana") << QVariant() << 0;
        QTest::newRow("percent is literal") << QVariant("ab") << QVariant("%") << 0;
        QTest::newRow("underscore is literal") << QVariant("ab") << QVariant("a_") << 0;
        QTest::newRow("percent found") << QVariant("100%") << QVariant("0%") << 1;
        QTest::newRow("longer part") << QVariant("An") << QVariant("Ana") << 0;
        QTest::newRow("found after false starts") << QVariant("aNaNAS") << QVariant("anas") << 1;
        QTest::newRow("Cyrillic after false starts")
            << QVariant("Мама Мария") << QVariant("мар") << 1;
        QTest::newRow("part at the very end") << QVariant("Petrov") << QVariant("OV") << 1;
        QTest::newRow("cut off at the end") << QVariant("Petro") << QVariant("rov") << 0;
        QTest::newRow("Kelvin sign folds to k") << QVariant("5 \u212A") << QVariant("k") << 1;
    }
    void containsCi() {
        QFETCH(QVariant, text);
        QFETCH(QVariant, part);
        QFETCH(int, found);
        Query query(QStringLiteral("qry"), m_connection.get(),
                    queryFields({"r"}, FieldType::Integer));
        query.setSQL(QStringLiteral("SELECT contains_ci(:t, :p) AS r"));
        query.setParameter(QStringLiteral("t"), text);
        query.setParameter(QStringLiteral("p"), part);
        query.Open();
        QCOMPARE(query.FieldByName("r")->AsInteger(), found);
    }

    // Each single-text case, the text between null ones so that every argument is looked at.
    void containsCiAnyOfOne_data() { containsCi_data(); }
    void containsCiAnyOfOne() {
        QFETCH(QVariant, text);
        QFETCH(QVariant, part);
        QFETCH(int, found);
        QCOMPARE(resultOf(*m_connection,
                          QStringLiteral("SELECT contains_ci_any(:p, NULL, :t, NULL) AS r"),
                          {{"t", text}, {"p", part}}),
                 found);
    }

    void containsCiAny_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("found");
        QTest::newRow("in the last text") << "contains_ci_any('AN', 'Boris', NULL, 'Ivan')" << 1;
        QTest::newRow("in the first text") << "contains_ci_any('BOR', 'Boris', 'Ivan')" << 1;
        QTest::newRow("in none") << "contains_ci_any('x', 'Boris', 'Ivan')" << 0;
        QTest::newRow("empty part, one text") << "contains_ci_any('', NULL, 'a', NULL)" << 1;
        QTest::newRow("empty part, only nulls") << "contains_ci_any('', NULL, NULL)" << 0;
        QTest::newRow("null part") << "contains_ci_any(NULL, 'Ivan')" << 0;
        QTest::newRow("a number is searched as text") << "contains_ci_any('88', 1880)" << 1;
    }
    void containsCiAny() {
        QFETCH(QString, call);
        QFETCH(int, found);
        QCOMPARE(resultOf(*m_connection, QStringLiteral("SELECT %1 AS r").arg(call), {}), found);
    }

    void containsCiAnyNeedsAText() {
        Query query(QStringLiteral("qry"), m_connection.get(),
                    queryFields({"r"}, FieldType::Integer));
        query.setSQL(QStringLiteral("SELECT contains_ci_any('a') AS r"));
        QCOMPARE(errorOf([&] { query.Open(); }),
                 QStringLiteral("qry: contains_ci_any needs a part and at least one text"));
    }
};

QTEST_GUILESS_MAIN(TestSqlFunctions)
#include "tst_store_sqlfunctions.moc"
