// The database file and its connections: start-up failures, the file format, shared use by two
// connections with optimistic locking, queries, their parameters and SQL functions.
#include "Connection.h"
#include "Error.h"
#include "FileKey.h"
#include "PasswordSetting.h"
#include "Query.h"
#include "Schema.h"
#include "Statement.h"
#include "Table.h"
#include "SmallDisk.h"
#include "SqlcipherShell.h"
#include "StoreTestHelpers.h"
#include "TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <sqlite3.h>

using namespace store;

namespace {

const QString kWrongPassword = QStringLiteral("not-the-password-1234");

std::unique_ptr<Connection> openConnection(const QString& name = QStringLiteral("ADOConnection1")) {
    auto connection = std::make_unique<Connection>(name);
    connection->open(QLatin1String(schema::kDatabaseFileName), PasswordSetting::databasePassword());
    return connection;
}

std::unique_ptr<Table> contactsOf(Connection* connection) {
    auto table =
        std::make_unique<Table>(QStringLiteral("tbldanni"), connection,
                                QLatin1String(schema::kContactsTable), schema::contactColumns());
    table->Open();
    return table;
}

void makePlainSqliteFile(const QString& path) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE danni (id INTEGER PRIMARY KEY, ime TEXT)", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
}

// The engine's own way with a password (PRAGMA key and the format's settings), as the sqlcipher
// shell and every other SQLCipher program open the file.
sqlite3* openWithEnginePassword(const QString& path, const QString& password, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK)
        return db;
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "PRAGMA cipher_log = '/dev/null'", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
    return db;
}

int countWithEnginePassword(const QString& path, const QString& password) {
    sqlite3* db = openWithEnginePassword(path, password, SQLITE_OPEN_READWRITE);
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM danni", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

void makeFileWithEnginePassword(const QString& path, const QString& password) {
    sqlite3* db =
        openWithEnginePassword(path, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE danni (id INTEGER PRIMARY KEY, ime TEXT);"
                          "INSERT INTO danni (ime) VALUES ('Ana')",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;

    // The stored type of each column of the one contact, in the schema's order.
    QString typeOfEach() const {
        QStringList types;
        for (const FieldDef& column : schema::contactColumns())
            types << QStringLiteral("typeof(%1)").arg(column.name);
        Statement row(
            m_db->connection(),
            QStringLiteral("SELECT %1 FROM danni").arg(types.join(QStringLiteral(" || ' ' || "))),
            "types");
        return row.step() ? row.column(0).toString() : QString();
    }

private slots:
    void init() { m_db = std::make_unique<TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void opensWithTheSetting() {
        QCOMPARE(PasswordSetting::databasePassword(), QLatin1String(TestDatabase::kPassword));
        QCOMPARE(PasswordSetting::defaultPassword(), QStringLiteral("580946"));
        auto connection = openConnection();
        QVERIFY(connection->isOpen());
        QCOMPARE(connection->fileName(), m_db->filePath());
    }

    void passwordFromTheEnvironment() {
        qputenv(PasswordSetting::kName, "from the environment");
        const QString password = PasswordSetting::databasePassword();
        qputenv(PasswordSetting::kName, TestDatabase::kPassword);
        QCOMPARE(password, QStringLiteral("from the environment"));
    }

    // Without the variable and without a keyring to ask, the default holds and nothing fails.
    void passwordWithoutAKeyring() {
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("a desktop session is running; its keyring may hold a password");
        qunsetenv(PasswordSetting::kName);
        const QString password = PasswordSetting::databasePassword();
        qputenv(PasswordSetting::kName, TestDatabase::kPassword);
        QCOMPARE(password, PasswordSetting::defaultPassword());
    }

    void startupFailures_data() {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reason");
        const QString right = QLatin1String(TestDatabase::kPassword);
        QTest::newRow("missing file") << "remove" << right << "the file does not exist";
        QTest::newRow("wrong password")
            << "" << kWrongPassword << "wrong password, or not a database file";
        QTest::newRow("no password") << ""
                                     << ""
                                     << "wrong password, or not a database file";
        QTest::newRow("a text file") << "text" << right << "wrong password, or not a database file";
        QTest::newRow("an unencrypted database")
            << "plain" << right << "wrong password, or not a database file";
    }
    void startupFailures() {
        QFETCH(QString, prepare);
        QFETCH(QString, password);
        QFETCH(QString, reason);
        if (!prepare.isEmpty())
            QVERIFY(QFile::remove(m_db->filePath()));
        if (prepare == QLatin1String("text")) {
            QFile file(m_db->filePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("Ana;Petrova;0888\n").repeated(200));
        } else if (prepare == QLatin1String("plain")) {
            makePlainSqliteFile(m_db->filePath());
        }
        Connection connection(QStringLiteral("ADOConnection1"));
        const QString message =
            errorOf([&] { connection.open(QStringLiteral("4rd.mdb"), password); });
        QCOMPARE(
            message,
            QStringLiteral("ADOConnection1: Cannot open '%1': %2").arg(m_db->filePath(), reason));
        QVERIFY(!message.contains(QLatin1String(TestDatabase::kPassword)));
        QVERIFY(!message.contains(kWrongPassword));
        QVERIFY(!connection.isOpen());
        QVERIFY2(prepare != QLatin1String("remove") || !QFile::exists(m_db->filePath()),
                 "opening must never create the file");
    }

    void missingTableOrColumn_data() {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("message");
        QTest::newRow("no loans table")
            << QStringList{"DROP TABLE zaemi"} << "tblzaemi: no such table: zaemi";
        QTest::newRow("a column missing")
            << QStringList{"DROP TABLE zaemi",
                           "CREATE TABLE zaemi (zaemi_ID INTEGER PRIMARY KEY, what TEXT, "
                           "date_zaem REAL, client_ID INTEGER)"}
            << "tblzaemi: no such column: date_back";
    }
    void missingTableOrColumn() {
        QFETCH(QStringList, statements);
        QFETCH(QString, message);
        for (const QString& statement : statements)
            m_db->execute(statement);
        auto connection = openConnection();
        Table loans(QStringLiteral("tblzaemi"), connection.get(),
                    QLatin1String(schema::kLoansTable), schema::loanColumns());
        QCOMPARE(errorOf([&] { loans.Open(); }), message);
        QVERIFY(!loans.Active());
    }

    void fileFormat() {
        m_db->addContact({{"ime", "Ana"}, {"familia", "Petrova"}});
        auto connection = openConnection();
        Statement mode(*connection, QStringLiteral("PRAGMA journal_mode"), "test");
        QVERIFY(mode.step());
        QCOMPARE(mode.column(0).toString(), QStringLiteral("wal"));

        const auto columnsOf = [&](const QString& table) {
            QStringList columns;
            Statement info(*connection, QStringLiteral("PRAGMA table_info(%1)").arg(table), "test");
            while (info.step())
                columns << info.column(1).toString() + QLatin1Char(' ') + info.column(2).toString();
            return columns;
        };
        QCOMPARE(columnsOf("danni"),
                 (QStringList{"id INTEGER", "ime TEXT", "prezime TEXT", "familia TEXT", "rd REAL",
                              "other TEXT", "adres TEXT", "tel TEXT", "tel1 TEXT", "tel2 TEXT",
                              "timer1 REAL", "timer2 REAL", "timer3 REAL", "timer4 REAL",
                              "ts1 TEXT", "ts2 TEXT", "ts3 TEXT", "ts4 TEXT", "status TEXT"}));
        QCOMPARE(columnsOf("zaemi"), (QStringList{"zaemi_ID INTEGER", "what TEXT", "date_zaem REAL",
                                                  "date_back REAL", "client_ID INTEGER"}));
        connection.reset();
        m_db.reset();
    }

    void fileIsEncrypted() {
        m_db->addContact({{"ime", "Anastasia"}, {"familia", "Petrova"}});
        auto connection = openConnection();
        connection->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QFile file(m_db->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 0);
        for (const char* plain : {"SQLite format", "danni", "zaemi", "CREATE TABLE", "Anastasia"})
            QVERIFY2(!bytes.contains(plain), plain);
    }

    // The key worked out here is the one the engine derives: OpenSSL's PBKDF2 with the file's
    // parameters, for keys shorter and longer than a hash block.
    void keyIsTheEnginesDerivation_data() {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
        QTest::newRow("one character") << QByteArray("x") << salt;
        QTest::newRow("the tests' password") << QByteArray(TestDatabase::kPassword) << salt;
        QTest::newRow("beyond ASCII") << QStringLiteral("пароль-Ключ").toUtf8() << salt;
        QTest::newRow("a whole hash block") << QByteArray(64, 'k') << salt;
        QTest::newRow("longer than a block") << QByteArray(65, 'k') << salt;
        QTest::newRow("far longer, other salt")
            << QByteArray(300, '\xd0') << QByteArray::fromHex("ffeeddccbbaa99887766554433221100");
    }
    void keyIsTheEnginesDerivation() {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QByteArray expected(32, 0);
        QVERIFY(PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                                       reinterpret_cast<const unsigned char*>(salt.constData()),
                                       int(salt.size()), 64000, int(expected.size()),
                                       reinterpret_cast<unsigned char*>(expected.data())));
        QCOMPARE(rawFileKey(password, salt), "x'" + expected.toHex() + salt.toHex() + "'");
    }

    // The key derived here is the one the engine derives from the same password with the file
    // format's settings, as the sqlcipher shell does after PRAGMA key: each reads what the other
    // wrote.
    void engineReadsTheSamePassword_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("the tests' password") << QString::fromLatin1(TestDatabase::kPassword);
        QTest::newRow("beyond ASCII") << QStringLiteral("пароль-Ключ");
        QTest::newRow("longer than a hash block") << QString(70, QLatin1Char('k'));
    }
    void engineReadsTheSamePassword() {
        QFETCH(QString, password);
        const QString ours = QStringLiteral("ours.mdb");
        schema::createDatabase(ours, password);
        {
            Connection connection(QStringLiteral("ADOConnection1"));
            connection.open(ours, password);
            connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Ana')"));
        }
        QCOMPARE(countWithEnginePassword(ours, password), 1);

        const QString engines = QStringLiteral("engines.mdb");
        makeFileWithEnginePassword(engines, password);
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(engines, password);
        Statement names(connection, QStringLiteral("SELECT ime FROM danni"), "test");
        QVERIFY(names.step());
        QCOMPARE(names.column(0).toString(), QStringLiteral("Ana"));
    }

    // A file that SQLCipher 3.4.1 wrote with its defaults (the format of every existing file)
    // opens, reads as written and takes a new row, whichever engine this build has.
    void fileOfTheOldestEngineOpens() {
        const QString path = QStringLiteral("sqlcipher-3.4.1.mdb");
        QVERIFY(QFile::copy(QStringLiteral(STORE_TEST_DATA_DIR "/sqlcipher-3.4.1.mdb"), path));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString password = QStringLiteral("fixture-password");
        {
            Connection connection(QStringLiteral("ADOConnection1"));
            connection.open(path, password);
            const auto contacts = contactsOf(&connection);
            QCOMPARE(contacts->RecordCount(), 2);
            QCOMPARE(contacts->FieldByName("familia")->AsString(), QStringLiteral("Petrova"));
            QCOMPARE(contacts->FieldByName("adres")->AsString(),
                     QStringLiteral("Main Street 1\nSofia"));
            QCOMPARE(contacts->FieldByName("timer1")->AsDateTime(), 46380.75);
            contacts->Next();
            QCOMPARE(contacts->FieldByName("ime")->AsString(), QStringLiteral("Сергей"));
            QCOMPARE(contacts->FieldByName("rd")->AsDateTime(), -1.25);
            Table loans(QStringLiteral("tblzaemi"), &connection, QLatin1String(schema::kLoansTable),
                        schema::loanColumns());
            loans.Open();
            QCOMPARE(loans.FieldByName("what")->AsString(), QStringLiteral("Drill"));
            connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Vera')"));
        }
        Connection again(QStringLiteral("ADOConnection1"));
        again.open(path, password);
        QCOMPARE(contactsOf(&again)->RecordCount(), 3);
    }

    // A password that looks like the engine's raw-key syntax is an ordinary password for making,
    // opening and re-keying a file; the engine would otherwise take it as a finished key.
    void passwordInRawKeyFormIsOrdinary_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString key = QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('a')));
        const QString keyAndSalt = QStringLiteral("x'%1'").arg(QString(96, QLatin1Char('b')));
        QTest::newRow("key, then key and salt") << key << keyAndSalt;
        QTest::newRow("key and salt, then key") << keyAndSalt << key;
    }
    void passwordInRawKeyFormIsOrdinary() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QString path = QStringLiteral("raw.mdb");
        schema::createDatabase(path, first);
        {
            Connection connection(QStringLiteral("ADOConnection1"));
            connection.open(path, first);
            connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Ana')"));
            connection.rekey(second);
        }
        Connection old(QStringLiteral("ADOConnection1"));
        QVERIFY(errorOf([&] {
                    old.open(path, first);
                }).endsWith(QLatin1String("wrong password, or not a database file")));
        Connection renewed(QStringLiteral("ADOConnection1"));
        renewed.open(path, second);
        QCOMPARE(contactsOf(&renewed)->RecordCount(), 1);
    }

    // A file made with a password opens with it, whatever its length, and refuses one that
    // differs in its last character.
    void passwordOfAnyLengthOpensItsFile_data() {
        QTest::addColumn<QString>("password");
        QTest::newRow("one character") << QStringLiteral("x");
        QTest::newRow("a whole hash block") << QString(64, QLatin1Char('k'));
        QTest::newRow("long, beyond ASCII") << QString(90, QChar(0x0436));
    }
    void passwordOfAnyLengthOpensItsFile() {
        QFETCH(QString, password);
        const QString path = QDir(m_db->folder()).filePath(QStringLiteral("other.mdb"));
        schema::createDatabase(path, password);
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(path, password);
        connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Ana')"));
        connection.close();
        connection.open(path, password);
        Statement count(connection, QStringLiteral("SELECT count(*) FROM danni"), "test");
        QVERIFY(count.step());
        QCOMPARE(count.column(0).toInt(), 1);
        QString wrong = password;
        wrong[wrong.size() - 1] = QLatin1Char('y');
        QVERIFY(errorOf([&] {
                    connection.open(path, wrong);
                }).endsWith(QLatin1String("wrong password, or not a database file")));
    }

    void createRefusesAnExistingFile() {
        const QString message = errorOf([&] {
            schema::createDatabase(m_db->filePath(), QLatin1String(TestDatabase::kPassword));
        });
        QVERIFY2(message.contains(QLatin1String("already exists")), qPrintable(message));
        QCOMPARE(m_db->count("danni"), 0);
    }

    void rekey() {
        m_db->addContact({{"ime", "Ana"}});
        {
            auto connection = openConnection();
            connection->rekey(QStringLiteral("new secret"));
        }
        Connection old(QStringLiteral("ADOConnection1"));
        QVERIFY(errorOf([&] {
                    old.open(m_db->filePath(), QLatin1String(TestDatabase::kPassword));
                }).endsWith(QLatin1String("wrong password, or not a database file")));
        Connection renewed(QStringLiteral("ADOConnection1"));
        renewed.open(m_db->filePath(), QStringLiteral("new secret"));
        QCOMPARE(contactsOf(&renewed)->RecordCount(), 1);
    }

    void saveInOneIsReadByTheOther() {
        m_db->addContact({{"ime", "Ana"}});
        auto trelvo = openConnection();
        auto vantik = openConnection();
        auto writer = contactsOf(trelvo.get());
        auto reader = contactsOf(vantik.get());
        writer->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        writer->Append();
        writer->FieldByName("ime")->setAsString(QStringLiteral("Boris"));
        writer->Post();
        QCOMPARE(reader->FieldByName("ime")->AsString(), QStringLiteral("Ana"));
        reader->Refresh();
        QCOMPARE(reader->RecordCount(), 2);
        QCOMPARE(reader->FieldByName("ime")->AsString(), QStringLiteral("Anna"));
        reader->Last();
        QCOMPARE(reader->FieldByName("ime")->AsString(), QStringLiteral("Boris"));
    }

    void conflictingUpdateIsRefused() {
        m_db->addContact({{"ime", "Ana"}, {"tel", "111"}});
        auto a = openConnection();
        auto b = openConnection();
        auto first = contactsOf(a.get());
        auto second = contactsOf(b.get());
        first->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        first->Post();
        second->FieldByName("ime")->setAsString(QStringLiteral("Ani"));
        second->FieldByName("tel")->setAsString(QStringLiteral("222"));
        QCOMPARE(errorOf([&] { second->Next(); }),
                 QStringLiteral("tbldanni: The row was changed or deleted by another program "
                                "since it was read; it was not saved"));
        QCOMPARE(second->State(), DataSetState::Edit);
        QCOMPARE(second->FieldByName("ime")->AsString(), QStringLiteral("Ani"));
        QCOMPARE(second->FieldByName("tel")->AsString(), QStringLiteral("222"));
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Anna"));
        QCOMPARE(m_db->value("danni", "tel", 1), QVariant("111"));
    }

    void changesToOtherColumnsAreKept() {
        m_db->addContact({{"ime", "Ana"}, {"tel", "111"}});
        auto a = openConnection();
        auto b = openConnection();
        auto first = contactsOf(a.get());
        auto second = contactsOf(b.get());
        first->FieldByName("tel")->setAsString(QStringLiteral("333"));
        first->Post();
        second->FieldByName("ime")->setAsString(QStringLiteral("Ani"));
        second->Post();
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Ani"));
        QCOMPARE(m_db->value("danni", "tel", 1), QVariant("333"));
    }

    void conflictingDeleteIsRefused() {
        m_db->addContact({{"ime", "Ana"}});
        m_db->addContact({{"ime", "Boris"}});
        auto a = openConnection();
        auto b = openConnection();
        auto first = contactsOf(a.get());
        auto second = contactsOf(b.get());
        first->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        first->Post();
        QCOMPARE(errorOf([&] { second->Delete(); }),
                 QStringLiteral("tbldanni: The row was changed or deleted by another program "
                                "since it was read; it was not deleted"));
        QCOMPARE(second->RecordCount(), 2);
        QCOMPARE(m_db->count("danni"), 2);

        first->Next();
        first->Delete();
        second->Last();
        second->FieldByName("ime")->setAsString(QStringLiteral("Bobby"));
        QVERIFY(errorOf([&] { second->Post(); }).contains(QLatin1String("it was not saved")));
        QCOMPARE(second->State(), DataSetState::Edit);
        QCOMPARE(m_db->count("danni"), 1);
    }

    // Values another program stored in a type other than the column's: the row is found by them
    // as stored, so it saves and deletes like any other.
    void storedTypesSaveAndDelete_data() {
        QTest::addColumn<QString>("store");  // puts the odd value into contact 1
        QTest::addColumn<QString>("column"); // the column the save changes
        QTest::addColumn<QVariant>("typed");
        QTest::newRow("text in rd") << "UPDATE danni SET rd = '31.02.2024'"
                                    << "rd" << QVariant(45650.0);
        QTest::newRow("text in rd, another column saved") << "UPDATE danni SET rd = '31.02.2024'"
                                                          << "tel" << QVariant("0888");
        QTest::newRow("blob in ime") << "UPDATE danni SET ime = x'416e61'"
                                     << "ime" << QVariant("Anna");
        QTest::newRow("id above 2^32") << "UPDATE danni SET id = 5000000000"
                                       << "ime" << QVariant("Anna");
        QTest::newRow("text id, no primary key")
            << "ALTER TABLE danni RENAME TO old; CREATE TABLE danni AS SELECT * FROM old; "
               "DROP TABLE old; UPDATE danni SET id = 'A-1'"
            << "ime" << QVariant("Anna");
    }

    void storedTypesSaveAndDelete() {
        QFETCH(QString, store);
        QFETCH(QString, column);
        QFETCH(QVariant, typed);
        m_db->addContact({{"ime", "Ana"}, {"rd", 45000.0}});
        for (const QString& sql : store.split(QStringLiteral("; ")))
            m_db->execute(sql);
        auto connection = openConnection();
        auto table = contactsOf(connection.get());
        const QString before = typeOfEach();
        table->FieldByName(column)->setValue(typed);
        table->Post();
        auto readerConnection = openConnection(QStringLiteral("reader"));
        auto reader = contactsOf(readerConnection.get());
        QCOMPARE(reader->FieldByName(column)->value(), typed);
        QCOMPARE(reader->FieldByName("ime")->value(), column == "ime" ? typed : QVariant("Ana"));
        // What the save did not change stays as it was stored.
        QStringList expected = before.split(QLatin1Char(' '));
        const auto columns = schema::contactColumns();
        const int changed =
            int(std::find_if(columns.cbegin(), columns.cend(),
                             [&](const FieldDef& def) { return def.name == column; }) -
                columns.cbegin());
        expected[changed] = QStringLiteral("*");
        QStringList after = typeOfEach().split(QLatin1Char(' '));
        after[changed] = QStringLiteral("*");
        QCOMPARE(after, expected);

        table->Delete();
        QCOMPARE(m_db->count("danni"), 0);
    }

    void dateThatIsNoNumberIsNotSet() {
        m_db->addContact({{"ime", "Ana"}});
        m_db->execute(QStringLiteral("UPDATE danni SET rd = '31.02.2024'"));
        auto connection = openConnection();
        auto table = contactsOf(connection.get());
        QCOMPARE(table->FieldByName("rd")->AsDateTime(), 0.0);
        QCOMPARE(table->FieldByName("rd")->displayText(), QString());
        QCOMPARE(table->FieldByName("rd")->AsString(), QString());
        table->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        table->Post();
        QCOMPARE(m_db->value("danni", "rd", 1), QVariant("31.02.2024"));
    }

    // The answers to a save or a delete refused because another program changed (tel) or
    // deleted contact 1 meanwhile (first name Ani, phone 222), each checked in the file through
    // another connection.
    void conflictAnswers_data() {
        QTest::addColumn<bool>("otherDeletes");
        QTest::addColumn<bool>("deleting"); // or saving a new first name
        QTest::addColumn<bool>("keepMine"); // or take the other program's version
        QTest::addColumn<int>("contacts");  // in the file afterwards
        QTest::addColumn<QString>("names"); // the first names in the file, by id
        QTest::addColumn<QString>("shown"); // the table's rows afterwards
        // The fields that differ, as the error tells them: name:mine>theirs, * when typed.
        QTest::addColumn<QString>("differences");
        const QString changedSave = QStringLiteral("ime:Anna>Ani* tel:111>222");
        const QString changedDelete = QStringLiteral("ime:Ana>Ani tel:111>222");
        // The table sees the other program's phone only when it reads again; it keeps its
        // phone where only the name was typed.
        QTest::newRow("changed, save, keep") << false << false << true << 2 << "Anna Boris"
                                             << "Anna/111 Boris/" << changedSave;
        QTest::newRow("changed, save, take") << false << false << false << 2 << "Ani Boris"
                                             << "Ani/222 Boris/" << changedSave;
        // Saved again under its old number, so it stays before Boris.
        QTest::newRow("deleted, save, keep") << true << false << true << 2 << "Anna Boris"
                                             << "Anna/111 Boris/"
                                             << "";
        QTest::newRow("deleted, save, take") << true << false << false << 1 << "Boris"
                                             << "Boris/"
                                             << "";
        QTest::newRow("changed, delete, keep") << false << true << true << 1 << "Boris"
                                               << "Boris/" << changedDelete;
        QTest::newRow("changed, delete, take") << false << true << false << 2 << "Ani Boris"
                                               << "Ani/222 Boris/" << changedDelete;
        QTest::newRow("deleted, delete, keep") << true << true << true << 1 << "Boris"
                                               << "Boris/"
                                               << "";
        QTest::newRow("deleted, delete, take") << true << true << false << 1 << "Boris"
                                               << "Boris/"
                                               << "";
    }

    void conflictAnswers() {
        QFETCH(bool, otherDeletes);
        QFETCH(bool, deleting);
        QFETCH(bool, keepMine);
        QFETCH(int, contacts);
        QFETCH(QString, names);
        QFETCH(QString, shown);
        QFETCH(QString, differences);
        m_db->addContact({{"ime", "Ana"}, {"tel", "111"}});
        m_db->addContact({{"ime", "Boris"}});
        auto connection = openConnection();
        auto table = contactsOf(connection.get());
        table->setRowCaption(QStringLiteral("contact"), QStringLiteral("ime"));
        m_db->execute(otherDeletes ? QStringLiteral("DELETE FROM danni WHERE id = 1")
                                   : QStringLiteral("UPDATE danni SET ime = 'Ani', tel = '222' "
                                                    "WHERE id = 1"));
        if (!deleting)
            table->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        try {
            deleting ? table->Delete() : table->Post();
            QFAIL("the conflict went unseen");
        } catch (const ConflictError& conflict) {
            QCOMPARE(conflict.dataSet(), table.get());
            QCOMPARE(conflict.operation(),
                     deleting ? ConflictError::Operation::Delete : ConflictError::Operation::Save);
            const ConflictDetails& details = conflict.details();
            QCOMPARE(details.rowDeleted, otherDeletes);
            QCOMPARE(details.key.toInt(), 1);
            QCOMPARE(details.caption, QStringLiteral("Ana"));
            QStringList fields;
            for (const ConflictField& field : details.fields)
                fields << QStringLiteral("%1:%2>%3%4")
                              .arg(field.name, field.mine, field.theirs, field.typed ? "*" : "");
            QCOMPARE(fields.join(QLatin1Char(' ')), differences);
        }
        QCOMPARE(table->rowCaption(), deleting ? QStringLiteral("Ana") : QStringLiteral("Anna"));

        if (keepMine) {
            deleting ? table->DeleteOverwriting() : table->PostOverwriting();
        } else {
            table->Cancel();
            table->Refresh();
        }
        QCOMPARE(table->State(), DataSetState::Browse);
        QCOMPARE(m_db->count("danni"), contacts);
        QStringList inFile;
        Statement byId(m_db->connection(), QStringLiteral("SELECT ime FROM danni ORDER BY id"),
                       "check");
        while (byId.step())
            inFile << byId.column(0).toString();
        QCOMPARE(inFile.join(QLatin1Char(' ')), names);
        QStringList rows;
        for (table->First(); !table->Eof(); table->Next())
            rows << table->FieldByName("ime")->AsString() + QLatin1Char('/') +
                        table->FieldByName("tel")->AsString();
        rows.sort();
        QCOMPARE(rows.join(QLatin1Char(' ')), shown);
    }

    void readerDoesNotBlockTheWriter() {
        m_db->addContact({{"ime", "Ana"}});
        m_db->addContact({{"ime", "Boris"}});
        auto a = openConnection();
        auto b = openConnection();
        a->setBusyTimeout(100);
        auto writer = contactsOf(a.get());
        Statement reading(*b, QStringLiteral("SELECT ime FROM danni"), "reader");
        QVERIFY(reading.step()); // holds a read transaction open
        writer->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        writer->Post();
        QCOMPARE(reading.column(0), QVariant("Ana")); // the reader keeps its snapshot
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Anna"));
    }

    // Opening a second connection in this process leaves the first one's locks in place: another
    // program that reads the file and ends must not take itself for the last one and remove the
    // log the first connection writes to.
    void anotherOpenKeepsTheFirstConnectionsLocks() {
        m_db->addContact({{"ime", "Ana"}});
        auto first = openConnection();
        first->execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Boris')"));
        openConnection().reset();
        const ShellRun shell = runSqlcipherShell(m_db->filePath(), TestDatabase::kPassword,
                                                 "SELECT count(*) FROM danni;\n");
        QCOMPARE(shell.out.trimmed(), QStringLiteral("2"));
        first->execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Vera')"));
        QCOMPARE(m_db->count("danni"), 3);
    }

    // The salt read through the engine is the file's first 16 bytes; a file just made has one.
    void fileSaltIsTheFilesFirstBytes() {
        auto connection = openConnection();
        const QByteArray salt = connection->fileSalt();
        connection.reset();
        m_db->closeConnection();
        QFile file(m_db->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(salt, file.read(16));
        QVERIFY(salt != QByteArray(16, '\0'));
    }

    // A caller tells refusals apart by the engine's code, not by its wording.
    void refusalCarriesTheEnginesCode_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::newRow("no such table") << "SELECT * FROM nowhere" << SQLITE_ERROR;
        QTest::newRow("key taken")
            << "INSERT INTO danni (id, ime) VALUES (1, 'Again')" << SQLITE_CONSTRAINT_PRIMARYKEY;
        QTest::newRow("no such function") << "SELECT unheard_of(1)" << SQLITE_ERROR;
    }
    void refusalCarriesTheEnginesCode() {
        QFETCH(QString, sql);
        QFETCH(int, code);
        m_db->addContact({{"ime", "Ana"}});
        try {
            m_db->connection().execute(sql);
            QFAIL("the statement ran");
        } catch (const Error& error) {
            QCOMPARE(error.resultCode(), code);
            QVERIFY2(error.message().startsWith(QLatin1String("TestDatabase: ")),
                     qPrintable(error.message()));
        }
    }
    // A value bound to the wrong placeholder would write the wrong column or find no row; a
    // number of values that differs from the placeholders runs nothing.
    void wrongNumberOfValuesIsRefused_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("placeholders");
        const QString insert = QStringLiteral("INSERT INTO danni (ime, familia) VALUES (?, ?)");
        QTest::newRow("too few") << insert << QVariantList{"Ana"} << 2;
        QTest::newRow("too many") << insert << QVariantList{"Ana", "Petrova", 7} << 2;
        QTest::newRow("none for one")
            << "UPDATE danni SET ime = 'Boris' WHERE id = ?" << QVariantList{} << 1;
        QTest::newRow("one for none") << "DELETE FROM danni" << QVariantList{1} << 0;
    }
    void wrongNumberOfValuesIsRefused() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(int, placeholders);
        const qint64 id = m_db->addContact({{"ime", "Ana"}});
        Statement statement(m_db->connection(), sql, "test");
        QCOMPARE(errorOf([&] { statement.run(values); }),
                 QStringLiteral("test: the statement takes %1 values, but %2 were given; "
                                "nothing was run")
                     .arg(placeholders)
                     .arg(values.size()));
        QCOMPARE(m_db->count("danni"), 1);
        QCOMPARE(m_db->value("danni", "ime", id), QVariant("Ana"));
    }
    void runCountsTheChangedRows() {
        const qint64 id = m_db->addContact({{"ime", "Ana"}});
        Statement update(m_db->connection(),
                         QStringLiteral("UPDATE danni SET ime = ? WHERE id = ?"), "test");
        QCOMPARE(update.run({"Boris", id}), 1);
        QCOMPARE(update.run({"Vera", id + 1}), 0);
        QCOMPARE(m_db->value("danni", "ime", id), QVariant("Boris"));
    }
    void busyRefusalCarriesTheEnginesCode() {
        auto a = openConnection();
        a->setBusyTimeout(20);
        auto other = openConnection(QStringLiteral("other"));
        other->execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            a->execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Ana')"));
            QFAIL("the insert ran past another program's lock");
        } catch (const Error& error) {
            QCOMPARE(error.resultCode() & 0xff, SQLITE_BUSY);
        }
        other->execute(QStringLiteral("ROLLBACK"));
    }

    // Another program holds the write lock past the busy timeout: the save is refused and the
    // row stays pending with everything typed, then succeeds once the lock is gone.
    void refusedSaveKeepsTheRow() {
        m_db->addContact({{"ime", "Ana"}});
        auto a = openConnection();
        a->setBusyTimeout(50);
        auto table = contactsOf(a.get());
        auto other = openConnection(QStringLiteral("other"));
        other->execute(QStringLiteral("BEGIN IMMEDIATE"));
        table->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        table->FieldByName("tel")->setAsString(QStringLiteral("0888"));
        const QString refusal = errorOf([&] { table->Post(); });
        QVERIFY2(refusal.startsWith(QLatin1String("tbldanni: database is locked: another program "
                                                  "is writing 4rd.mdb")),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(QLatin1String("what you typed is kept")), qPrintable(refusal));
        QCOMPARE(table->State(), DataSetState::Edit);
        QCOMPARE(table->FieldByName("ime")->AsString(), QStringLiteral("Anna"));
        // Settling fails the same way and leaves everything as it was.
        QVERIFY(errorOf([&] { table->Append(); }).contains(QLatin1String("locked")));
        QCOMPARE(table->State(), DataSetState::Edit);
        QCOMPARE(table->currentVisibleRow(), 0);
        other->execute(QStringLiteral("ROLLBACK"));
        table->Post();
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Anna"));
        QCOMPARE(m_db->value("danni", "tel", 1), QVariant("0888"));
    }

    // Someone removes journal files while the program has the file open, and another program
    // then writes: a save would go to a removed -wal that no other program reads.
    // A file whose mode forbids its owner to write opens for reading only, also for root, who
    // could write it anyway; the -wal and -shm made beside it stay writable by their owner, so
    // that the next start of an ordinary user is not locked out.
    void writeProtectedModeOpensForReading() {
        m_db->addContact({{"ime", "Ana"}});
        m_db->closeConnection();
        const QString path = m_db->filePath();
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        {
            auto connection = openConnection();
            QVERIFY(connection->readOnly());
            QVERIFY(!errorOf([&] {
                         connection->execute(
                             QStringLiteral("INSERT INTO danni (ime) VALUES ('B')"));
                     }).isEmpty());
            for (const char* suffix : {"-wal", "-shm"}) {
                const QFileInfo journal(path + QLatin1String(suffix));
                if (journal.exists())
                    QVERIFY2(journal.permissions() & QFileDevice::WriteOwner, suffix);
            }
        }
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(m_db->count("danni"), 1);
    }

    void removedJournalFilesRefuseTheSave_data() {
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("-wal and -shm") << QStringList{"-wal", "-shm"};
        QTest::newRow("-wal") << QStringList{"-wal"};
        QTest::newRow("-shm") << QStringList{"-shm"};
    }
    void removedJournalFilesRefuseTheSave() {
        QFETCH(QStringList, removed);
        m_db->addContact({{"ime", "Ana"}});
        m_db->closeConnection();
        auto connection = openConnection();
        auto table = contactsOf(connection.get());
        table->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        for (const QString& suffix : removed)
            QVERIFY(QFile::remove(m_db->filePath() + suffix));
        m_db->addContact({{"ime", "Boris"}});

        const QString message = errorOf([&] { table->Post(); });
        QVERIFY2(message.contains(QLatin1String("start it again")), qPrintable(message));
        QCOMPARE(table->State(), DataSetState::Edit);
        QCOMPARE(table->FieldByName("ime")->AsString(), QStringLiteral("Anna"));
        table.reset();
        connection.reset();
        m_db->closeConnection();
        QCOMPARE(m_db->count("danni"), 2);
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Ana"));
    }

    // A -shm that cannot be written or grow: the engine's write to its mapping would end the
    // process with SIGBUS; the save is refused instead and the row stays pending.
    void unwritableSharedMemoryRefusesTheSave() {
        m_db->addContact({{"ime", "Ana"}});
        auto connection = openConnection();
        auto table = contactsOf(connection.get());
        table->FieldByName("ime")->setAsString(QStringLiteral("Anna"));
        const QString shm = m_db->filePath() + QStringLiteral("-shm");
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), shm}) != 0)
            QSKIP("chattr +i needs root and a file system with the immutable attribute");
        const QString message = errorOf([&] { table->Post(); });
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), shm});
        QVERIFY2(message.contains(QLatin1String("immutable")), qPrintable(message));
        QCOMPARE(table->State(), DataSetState::Edit);
        table->Post();
        QCOMPARE(m_db->value("danni", "ime", 1), QVariant("Anna"));
    }

    // On a full tmpfs neither the -wal nor the -shm can grow: an error, never SIGBUS.
    void fullDiskRefusesTheSave() {
        SmallDisk disk(m_db->folder() + QStringLiteral("/disk"), 1024);
        if (!disk.mounted())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.path() + QStringLiteral("/4rd.mdb");
        schema::createDatabase(file, QLatin1String(TestDatabase::kPassword));
        Connection connection(QStringLiteral("ADOConnection1"));
        connection.open(file, QLatin1String(TestDatabase::kPassword));
        connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Ana')"));
        auto table = contactsOf(&connection);
        QVERIFY(disk.fill(0));
        for (int i = 0; i < 40; ++i) {
            table->Append();
            table->FieldByName("other")->setAsString(QString(2000, QChar(u'ж')));
            const QString message = errorOf([&] { table->Post(); });
            if (message.isEmpty())
                continue;
            QVERIFY2(message.contains(QLatin1String("full")), qPrintable(message));
            QCOMPARE(table->State(), DataSetState::Insert);
            return;
        }
        QFAIL("every save fitted on the full disk");
    }

    void queryFieldMissing() {
        auto connection = openConnection();
        Query query(QStringLiteral("qry"), connection.get(), queryFields({"ime", "bday"}));
        query.setSQL(QStringLiteral("SELECT ime FROM danni"));
        QCOMPARE(errorOf([&] { query.Open(); }), QStringLiteral("qry: Field 'bday' not found"));
        QVERIFY(!query.Active());
    }

    void queryIsReadOnly() {
        m_db->addContact({{"ime", "Ana"}});
        auto connection = openConnection();
        Query query(QStringLiteral("qry"), connection.get(), queryFields({"ime"}));
        query.setSQL(QStringLiteral("SELECT ime FROM danni"));
        query.Open();
        QVERIFY(query.FieldByName("ime")->ReadOnly());
        QCOMPARE(errorOf([&] { query.FieldByName("ime")->setAsString("x"); }),
                 QStringLiteral("qry: Field 'ime' cannot be modified"));
        QCOMPARE(errorOf([&] { query.Append(); }),
                 QStringLiteral("qry: Cannot modify a read-only dataset"));
        QCOMPARE(errorOf([&] { query.Delete(); }),
                 QStringLiteral("qry: Cannot modify a read-only dataset"));
        QCOMPARE(m_db->count("danni"), 1);
    }

    void unsetParameterIsRefused() {
        auto connection = openConnection();
        Query query(QStringLiteral("qry"), connection.get(), queryFields({"ime"}));
        query.setSQL(QStringLiteral("SELECT ime FROM danni WHERE ime = :name"));
        QCOMPARE(errorOf([&] { query.Open(); }),
                 QStringLiteral("qry: Parameter 'name' has no value"));
        query.setParameter(QStringLiteral("name"), QStringLiteral("Ana"));
        query.setSQL(QStringLiteral("SELECT ime FROM danni WHERE ime = :name"));
        QCOMPARE(errorOf([&] { query.Open(); }),
                 QStringLiteral("qry: Parameter 'name' has no value")); // new text, no values
    }

    // The Filters window's search over rows: the part prepared once serves every row.
    void containsCiAnyOverRows() {
        for (const char* name : {"Ана", "Boris", "Жана"})
            m_db->addContact({{"ime", QString::fromUtf8(name)}});
        m_db->addContact({{"tel2", "ан"}});
        m_db->addContact({{"adres", "x"}});
        auto connection = openConnection();
        Query query(QStringLiteral("qry"), connection.get(),
                    queryFields({"id"}, FieldType::Integer));
        query.setSQL(
            QStringLiteral("SELECT id FROM danni WHERE contains_ci_any(:p, ime, adres, tel2)"));
        query.setParameter(QStringLiteral("p"), QStringLiteral("АН"));
        query.Open();
        QList<int> ids;
        for (query.First(); !query.Eof(); query.Next())
            ids << query.FieldByName("id")->AsInteger();
        QCOMPARE(ids, (QList<int>{1, 3, 4}));
    }

    void dataVersionChangesWithAnotherConnectionsCommit() {
        m_db->addContact({{"ime", "Ana"}});
        auto reader = openConnection();
        const qint64 before = reader->dataVersion();
        contactsOf(reader.get());
        QCOMPARE(reader->dataVersion(), before);
        m_db->addContact({{"ime", "Boris"}});
        QVERIFY(reader->dataVersion() != before);
    }

    // One part searched over many rows, in every field the Filters window searches.
    void containsCiOverRows() {
        for (const char* name : {"Ана", "Анна", "ANA", "Boris", "Жана"})
            m_db->addContact({{"ime", QString::fromUtf8(name)}});
        m_db->addContact({{"familia", "Ананиев"}});
        auto connection = openConnection();
        Query query(QStringLiteral("qry"), connection.get(),
                    queryFields({"id"}, FieldType::Integer));
        query.setSQL(QStringLiteral(
            "SELECT id FROM danni WHERE contains_ci(ime, :p) OR contains_ci(familia, :p)"));
        query.setParameter(QStringLiteral("p"), QStringLiteral("АН"));
        query.Open();
        QList<int> ids;
        for (query.First(); !query.Eof(); query.Next())
            ids << query.FieldByName("id")->AsInteger();
        QCOMPARE(ids, (QList<int>{1, 2, 5, 6}));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_store_connection.moc"
