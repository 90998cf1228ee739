// Contacts as they go into danni and come out of it: every member of a record in the column of
// its name.

#include "RecordText.h"

#include "ContactTable.h"
#include "ContactUid.h"
#include "Exporter.h"
#include "ICalendar.h"
#include "Importer.h"
#include "Upcoming.h"

#include "Connection.h"
#include "DateTime.h"
#include "Error.h"
#include "SqlcipherShell.h"
#include "TestDatabase.h"

#include <QBuffer>
#include <QProcess>
#include <QTest>
#include <QTimeZone>

using exchange::ContactRecord;

namespace {

// A value of its own in every column of danni but id.
const QVariantMap kColumns{{"ime", "Ana"},       {"prezime", "Maria"}, {"familia", "Petrova"},
                           {"rd", 31149.0},      {"other", "notes"},   {"adres", "1 Main St"},
                           {"tel", "111"},       {"tel1", "222"},      {"tel2", "333"},
                           {"timer1", 46000.25}, {"timer2", 46001.5},  {"timer3", 46002.0},
                           {"timer4", 46003.75}, {"ts1", "first"},     {"ts2", "second"},
                           {"ts3", "third"},     {"ts4", "fourth"},    {"status", "s"}};

ContactRecord recordOfColumns() {
    ContactRecord r;
    r.ime = QStringLiteral("Ana");
    r.prezime = QStringLiteral("Maria");
    r.familia = QStringLiteral("Petrova");
    r.rd = 31149.0;
    r.other = QStringLiteral("notes");
    r.adres = QStringLiteral("1 Main St");
    r.tel = QStringLiteral("111");
    r.tel1 = QStringLiteral("222");
    r.tel2 = QStringLiteral("333");
    r.timers = {46000.25, 46001.5, 46002.0, 46003.75};
    r.texts = {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
               QStringLiteral("fourth")};
    r.status = QStringLiteral("s");
    return r;
}

} // namespace

class tst_exchange_table : public QObject {
    Q_OBJECT

private slots:
    void writtenRecordFillsEachColumnOfItsName();
    void readRecordTakesEachColumnOfItsName();
    void oneContactForExportIsAsTheWholeExportHasIt();
    void importMatchesTheUidsOfContactsItFoundOnly();
    void importThatUpdatesNoContactSaysSo();
    void exportKeepsTheConnectionsLocks();
    void loansCsvFromTheFileIsWhatItsRecordsGive();
    void calendarFromTheFileIsWhatItsRecordsGive();
    void upcomingFromTheFileListsWhatItsRecordsList_data();
    void upcomingFromTheFileListsWhatItsRecordsList();
};

void tst_exchange_table::writtenRecordFillsEachColumnOfItsName() {
    TestDatabase db;
    const qint64 id = exchange::ContactWriter(db.connection()).insert(recordOfColumns());
    for (auto it = kColumns.begin(); it != kColumns.end(); ++it)
        QCOMPARE(db.value("danni", it.key(), id), it.value());
}

void tst_exchange_table::readRecordTakesEachColumnOfItsName() {
    TestDatabase db;
    const qint64 id = db.addContact(kColumns);
    const QList<ContactRecord> contacts = exchange::readContacts(db.connection());
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(contacts.first().id, id);
    QCOMPARE(recordText(contacts.first()), recordText(recordOfColumns()));
}

void tst_exchange_table::oneContactForExportIsAsTheWholeExportHasIt() {
    TestDatabase db;
    db.addContact({{"ime", "Ana"}});
    QVariantMap kept = kColumns;
    kept.insert("other", "notes\nUID: urn:uuid:kept-1");
    const qint64 id = db.addContact(kept);
    db.addContact({{"ime", "Cy"}});
    const QList<ContactRecord> all = exchange::contactsForExport(db.connection());
    QCOMPARE(all.size(), 3);
    for (const ContactRecord& contact : all) {
        const std::optional<ContactRecord> one =
            exchange::contactForExport(db.connection(), contact.id);
        QVERIFY(one);
        QCOMPARE(one->id, contact.id);
        QCOMPARE(recordText(*one), recordText(contact));
    }
    QCOMPARE(exchange::contactForExport(db.connection(), id)->uid, "urn:uuid:kept-1");
    QVERIFY(!exchange::contactForExport(db.connection(), id + 100));
}

void tst_exchange_table::importMatchesTheUidsOfContactsItFoundOnly() {
    TestDatabase db;
    const qint64 found = db.addContact({{"ime", "Ana"}});
    const qint64 added = found + 1;
    const exchange::ContactUids uids(db.connection().fileSalt());
    const auto imported = [](const QString& name, const QString& uid, int number) {
        ContactRecord record;
        record.ime = name;
        record.uid = uid;
        return exchange::ImportedContact{record, "in.vcf", "card", number, number};
    };
    // The first card is added without a UID; the third names the UID that contact derives.
    const exchange::ImportReport report = exchange::importContacts(
        db.connection(),
        {imported("New", QString(), 1), imported("Anna", uids.derived(found), 2),
         imported("Other", uids.derived(added), 3)},
        {});
    QCOMPARE(report.added,
             (QStringList{"in.vcf: card 1 \"New\" (line 1)", "in.vcf: card 3 \"Other\" (line 3)"}));
    QCOMPARE(report.updated, QStringList{"in.vcf: card 2 \"Anna\" (line 2)"});
    QCOMPARE(db.value("danni", "ime", found), "Anna");
    QCOMPARE(db.value("danni", "ime", added), "New");
    QCOMPARE(db.value("danni", "other", added + 1), "UID: " + uids.derived(added));
}

// The contact a card's UID names goes between the match and the write (here through the
// import's own connection, after the card before, whose UID of elsewhere made the import match
// the file's UIDs): the update changes no row, and the import fails instead of counting the card
// as updated.
void tst_exchange_table::importThatUpdatesNoContactSaysSo() {
    TestDatabase db;
    const qint64 found = db.addContact({{"ime", "Ana"}});
    const exchange::ContactUids uids(db.connection().fileSalt());
    ContactRecord first;
    first.ime = QStringLiteral("New");
    first.uid = QStringLiteral("urn:uuid:0b7c9d3e-0000-4000-8000-000000000001");
    ContactRecord second;
    second.ime = QStringLiteral("Anna");
    second.uid = uids.derived(found);
    const QList<exchange::ImportedContact> cards{{first, "in.vcf", "card", 1, 1},
                                                 {second, "in.vcf", "card", 2, 2}};
    const auto removeFound = [&](qsizetype done, qsizetype) {
        if (done == 1)
            db.connection().execute(QStringLiteral("DELETE FROM danni WHERE id = ?"), {found});
    };
    try {
        const exchange::ImportReport report =
            exchange::importContacts(db.connection(), cards, {}, removeFound);
        QFAIL(qPrintable("the import said: updated " + report.updated.join(", ")));
    } catch (const store::Error& error) {
        QCOMPARE(error.message(),
                 QStringLiteral("in.vcf: card 2 \"Anna\" (line 2): the contact its UID names is "
                                "no longer in the file, so it was not updated; nothing was "
                                "imported"));
    }
    QCOMPARE(db.count(QStringLiteral("danni")), 1);
    QCOMPARE(db.value("danni", "ime", found), "Ana");
}

// The UIDs' salt comes through the open connection. A descriptor of the file opened and closed
// beside it would drop the connection's locks, and another program ending its read could then
// remove the log the connection writes to.
void tst_exchange_table::exportKeepsTheConnectionsLocks() {
    TestDatabase db;
    db.addContact({{"ime", "Ana"}});
    store::Connection& connection = db.connection();
    connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Boris')"));
    QCOMPARE(exchange::contactsForExport(connection).size(), 2);
    const ShellRun shell =
        runSqlcipherShell(db.filePath(), TestDatabase::kPassword, "SELECT count(*) FROM danni;\n");
    QCOMPARE(shell.out.trimmed(), QStringLiteral("2"));
    connection.execute(QStringLiteral("INSERT INTO danni (ime) VALUES ('Vera')"));
    QCOMPARE(db.count(QStringLiteral("danni")), 3);
}

namespace {

// Loans of a contact with several, of one the file lacks, of one whose name trims to nothing,
// with values that another program may have stored in the wrong form.
void addLoansOfNamedContacts(TestDatabase& db) {
    const qint64 ana = db.addContact({{"ime", " Ana "}, {"familia", "Петрова"}, {"rd", 30000.0}});
    const qint64 blank = db.addContact({{"ime", "\t"}, {"timer1", 46000.75}, {"ts1", "Party"}});
    db.addContact({{"ime", "Not lent to"}});
    db.addLoan({{"what", "Drill, \"big\""}, {"date_zaem", 46000.5}, {"client_ID", ana}});
    db.addLoan({{"what", "Tent"}, {"date_back", 46010.0}, {"client_ID", 99}});
    db.addLoan({{"what", "Lamp\nshade"}, {"date_back", 46011.0}, {"client_ID", blank}});
    db.addLoan({{"what", "Saw"}, {"date_back", 46012.0}, {"client_ID", ana}});
    db.execute("insert into zaemi (what, date_back, client_ID) values (1.5, 'soon', null)");
}

} // namespace

// The streamed exports name the loans' contacts from a pass that keeps only the names the loans
// need, and write what the lists of records give.
void tst_exchange_table::loansCsvFromTheFileIsWhatItsRecordsGive() {
    TestDatabase db;
    addLoansOfNamedContacts(db);
    QBuffer fromFile;
    fromFile.open(QIODevice::WriteOnly);
    QCOMPARE(exchange::writeLoansCsv(db.connection(), fromFile), 5);
    QCOMPARE(fromFile.data(), exchange::loansCsv(exchange::readLoans(db.connection()),
                                                 exchange::readContacts(db.connection())));
    QVERIFY(fromFile.data().contains(",Ana Петрова\r\n"));
}

void tst_exchange_table::calendarFromTheFileIsWhatItsRecordsGive() {
    TestDatabase db;
    addLoansOfNamedContacts(db);
    const QDateTime stamp(QDate(2026, 12, 24), QTime(10, 0), QTimeZone::utc());
    QBuffer fromFile;
    fromFile.open(QIODevice::WriteOnly);
    QCOMPARE(exchange::writeCalendar(db.connection(), stamp, fromFile), 3);
    QCOMPARE(fromFile.data(),
             exchange::calendarFile(exchange::contactsForExport(db.connection()),
                                    exchange::readLoans(db.connection()),
                                    exchange::ContactUids(db.connection().fileSalt()), stamp));
    QVERIFY(fromFile.data().contains("lent to Ana Петрова"));
}

// The file's read takes a contact's name and texts only when something of it is due or lent to
// it, and keeps them as UTF-8 bytes: what it writes must be what the records give, also for the
// values another program may have stored (a number in a text column, bytes that are not UTF-8),
// names that trim to nothing, and loans whose contact the file lacks.
void tst_exchange_table::upcomingFromTheFileListsWhatItsRecordsList_data() {
    QTest::addColumn<bool>("tsv");
    QTest::newRow("text") << false;
    QTest::newRow("tsv") << true;
}

void tst_exchange_table::upcomingFromTheFileListsWhatItsRecordsList() {
    QFETCH(bool, tsv);
    TestDatabase db;
    const QDate today(2026, 12, 24);
    const double day = store::datetime::fromDate(today);
    const double kYear120 = -650000; // a year of three digits
    const qint64 birthday = db.addContact({{"ime", "Ana"}, {"rd", day - 365 * 30 + 3}});
    const qint64 borrower = db.addContact({{"ime", "Bo"}, {"familia", "Berg"}, {"rd", day - 100}});
    db.addContact({{"ime", "Cy"}, {"timer2", day + 2.75}, {"ts2", "Dentist\tat\nnine"}});
    db.addContact({{"ime", "Dan"}, {"rd", day + 40}, {"timer1", day + 40}});
    const qint64 blank = db.addContact({{"ime", " \u00a0"}, {"familia", "\u3000Eve\t"}});
    db.addLoan({{"what", "Drill"}, {"date_back", day - 3}, {"client_ID", borrower}});
    db.addLoan({{"what", "Tent"}, {"date_back", day + 1}, {"client_ID", birthday}});
    db.addLoan({{"what", "Book"}, {"date_back", day + 1}, {"client_ID", 99}});
    db.addLoan({{"what", "Lamp"}, {"date_back", day + 30}, {"client_ID", borrower}});
    db.addLoan({{"what", "Saw"}, {"date_back", day - 3}, {"client_ID", blank}});
    db.addLoan({{"what", "Rope"}, {"date_back", kYear120}, {"client_ID", borrower}});
    db.execute("insert into zaemi (what, date_back, client_ID) values (1.5, ?, ?)",
               {day - 3, borrower});
    db.execute("insert into zaemi (what, date_back, client_ID) values (cast(x'4e80ff41' as text), "
               "?, ?)",
               {day, borrower});
    db.execute("insert into danni (ime, timer1, ts1) values (cast(x'c1814e' as text), ?, 7)",
               {day + 1});

    QByteArray fromFile;
    exchange::writeUpcoming(db.connection(), today, 14,
                            tsv ? exchange::UpcomingFormat::Tsv : exchange::UpcomingFormat::Text,
                            [&](const QByteArray& piece) { fromFile += piece; });
    const QList<exchange::UpcomingItem> records = exchange::upcomingItems(
        exchange::readContacts(db.connection()), exchange::readLoans(db.connection()), today, 14);
    const QString fromRecords =
        tsv ? exchange::upcomingTsv(records) : exchange::upcomingText(records);
    QCOMPARE(fromFile, fromRecords.toUtf8());      // the bytes that the command writes
    QCOMPARE(fromFile.count('\n'), tsv ? 10 : 11); // the text lines keep the event's line break
    QVERIFY(fromFile.contains("Drill"));
    QVERIFY(fromFile.contains("Bo Berg"));
    QVERIFY(fromFile.contains("Eve"));
    QVERIFY(
        fromFile.contains(store::datetime::calendarDate(kYear120).toString(Qt::ISODate).toUtf8()));
}

QTEST_GUILESS_MAIN(tst_exchange_table)
#include "tst_exchange_table.moc"
