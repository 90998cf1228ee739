// CSV files as spreadsheets and address-book exports write them, read into contacts, and our
// own contacts CSV read back unchanged.

#include "Csv.h"
#include "CsvMapping.h"
#include "RecordText.h"

#include "DateTime.h"
#include "Error.h"

#include <QStringEncoder>
#include <QTest>

using exchange::ContactRecord;
using Columns = QMap<QString, QString>;

Q_DECLARE_METATYPE(Columns)

namespace {

QList<ContactRecord> contactsOf(const QByteArray& file) {
    const QList<exchange::CsvRow> rows = exchange::readCsv(file, QStringLiteral("in.csv"));
    const exchange::CsvColumns columns(rows);
    QList<ContactRecord> contacts;
    for (const exchange::CsvRow& row : rows.mid(1))
        contacts.append(columns.contact(row.fields));
    return contacts;
}

// Far more than the piece a file is read in at a time (a megabyte), so that what follows it
// stands in a later piece.
QByteArray manyRows(const QByteArray& row) {
    constexpr qsizetype kBytes = 1100 * 1000;
    return "Name,Notes\n" + row.repeated(kBytes / row.size());
}

QString readError(const QByteArray& data) {
    try {
        exchange::readCsv(data, QStringLiteral("in.csv"));
    } catch (const store::Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

class tst_exchange_csv : public QObject {
    Q_OBJECT

private slots:
    void readsRowsOfEachShape_data();
    void readsRowsOfEachShape();
    void mapsCommonColumnNames_data();
    void mapsCommonColumnNames();
    void readsSlashDatesInTheFilesOrder_data();
    void readsSlashDatesInTheFilesOrder();
    void readsQuotedLinesAcrossPieces();
    void refusesBadInput_data();
    void refusesBadInput();
    void ownCsvReadsBackUnchanged();
    void formulaCellsAreWrittenAsText_data();
    void formulaCellsAreWrittenAsText();
};

void tst_exchange_csv::readsRowsOfEachShape_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("lines");

    const QList<QStringList> rows{
        {"a", "b", "c"}, {"1", "two\nlines, \"quoted\"", ""}, {"x", "y", "z"}};
    const QList<int> lines{1, 2, 4};
    QTest::newRow("comma, CRLF") << QByteArray(
                                        "a,b,c\r\n1,\"two\r\nlines, \"\"quoted\"\"\",\r\nx,y,z\r\n")
                                 << QList<QStringList>{{"a", "b", "c"},
                                                       {"1", "two\r\nlines, \"quoted\"", ""},
                                                       {"x", "y", "z"}}
                                 << lines;
    QTest::newRow("semicolon, LF, byte-order mark")
        << QByteArray("\xEF\xBB\xBF"
                      "a;b;c\n1;\"two\nlines, \"\"quoted\"\"\";\nx;y;z\n")
        << rows << lines;
    QStringEncoder utf16(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray(utf16(QStringLiteral("a,b,c\n1,\"two\nlines, \"\"quoted\"\"\",\nx,y,z\n")))
        << rows << lines;
    QTest::newRow("apostrophes a spreadsheet wrote stay")
        << QByteArray("'Tis,'5,' \n") << QList<QStringList>{{"'Tis", "'5", "' "}} << QList<int>{1};
    QTest::newRow("tab, no line break at the end, blank lines")
        << QByteArray("a\tb\tc\n1\t\"two\nlines, \"\"quoted\"\"\"\t\n\nx\ty\tz") << rows
        << QList<int>{1, 2, 5};
}

void tst_exchange_csv::readsRowsOfEachShape() {
    QFETCH(QByteArray, file);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, lines);
    const QList<exchange::CsvRow> read = exchange::readCsv(file, QStringLiteral("in.csv"));
    QList<QStringList> fields;
    QList<int> starts;
    for (const exchange::CsvRow& row : read) {
        fields << row.fields;
        starts << row.line;
    }
    QCOMPARE(fields, rows);
    QCOMPARE(starts, lines);
}

void tst_exchange_csv::mapsCommonColumnNames_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Columns>("expected");

    QTest::newRow("spreadsheet names, extra phones and e-mail kept")
        << QByteArray(
               "Given Name,Additional Name,Family Name,Birthday,E-mail Address,Mobile Phone,"
               "Home Phone,Business Phone,Phone 3 - Value,Notes,Address\n"
               "Ana,Maria,Petrova,1985-04-12,ana@example.org,111,222,333,444,\"likes\njazz\","
               "\"1 Main St\nTown\"\n")
        << Columns{{"ime", "Ana"},
                   {"prezime", "Maria"},
                   {"familia", "Petrova"},
                   {"rd", "1985-04-12"},
                   {"tel", "111"},
                   {"tel1", "222"},
                   {"tel2", "333"},
                   {"adres", "1 Main St\nTown"},
                   {"other", "likes\njazz\nE-mail Address: ana@example.org\nPhone 3 - Value: 444"}};
    QTest::newRow("a full name alone, a date as Trelvo shows it, a year-less birthday")
        << QByteArray("Name;Birth Day;Organisation\nИван Петров;--02-29;ACME\n")
        << Columns{{"ime", "Иван"},
                   {"familia", "Петров"},
                   {"rd", "--02-29"},
                   {"other", "Organisation: ACME"}};
    QTest::newRow("our own column names")
        << QByteArray("uid,ime,familia,rd,timer2,ts2,tel2,status\n"
                      "urn:uuid:7,Ana,Petrova,12.04.1985,2026-12-24T18:00:00,Dentist,0700,x\n")
        << Columns{{"uid", "urn:uuid:7"},
                   {"ime", "Ana"},
                   {"familia", "Petrova"},
                   {"rd", "1985-04-12"},
                   {"event2", "2026-12-24T18:00:00 Dentist"},
                   {"tel2", "0700"},
                   {"status", "x"}};
    QTest::newRow("Outlook: day-first birthday, home address in parts, no anniversary")
        << QByteArray("First Name,Last Name,Birthday,Anniversary,Home Street,Home Street 2,"
                      "Home City,Home State,Home Postal Code,Home Country/Region,Mobile Phone\n"
                      "Jane,Doe,20/01/1991,0/0/00,\"Flat 2\n10 High St\",Rear entrance,Leeds,"
                      "West Yorkshire,LS1 4AP,United Kingdom,07700 900123\n")
        << Columns{{"ime", "Jane"},
                   {"familia", "Doe"},
                   {"rd", "1991-01-20"},
                   {"adres", "Flat 2\n10 High St\nRear entrance\nLS1 4AP Leeds, West Yorkshire\n"
                             "United Kingdom"},
                   {"tel", "07700 900123"}};
    QTest::newRow("Thunderbird: birthday in parts, home address in parts, Mobile Number")
        << QByteArray("First Name,Last Name,Display Name,Work Phone,Home Phone,Mobile Number,"
                      "Home Address,Home Address 2,Home City,Home State,Home ZipCode,Home Country,"
                      "Birth Year,Birth Month,Birth Day,Notes\n"
                      "Hans,Müller,Hans Müller,030 111,,0170 333,Hauptstraße 7,Hinterhaus,Berlin,,"
                      "10115,Germany,1980,7,4,\n")
        << Columns{
               {"ime", "Hans"},      {"familia", "Müller"},
               {"rd", "1980-07-04"}, {"adres", "Hauptstraße 7\nHinterhaus\n10115 Berlin\nGermany"},
               {"tel", "030 111"},   {"tel1", "0170 333"}};
    QTest::newRow("Thunderbird: a birthday without a year")
        << QByteArray("First Name,Birth Year,Birth Month,Birth Day\nBo,,2,29\n")
        << Columns{{"ime", "Bo"}, {"rd", "--02-29"}};
    QTest::newRow("Thunderbird: a birthday that is none is kept as text")
        << QByteArray("First Name,Birth Year,Birth Month,Birth Day\nBo,1990,13,4\n")
        << Columns{{"ime", "Bo"}, {"other", "Birth Year: 1990\nBirth Month: 13\nBirth Day: 4"}};
    QTest::newRow("Google: several numbers in one phone cell")
        << QByteArray("Name,Given Name,Family Name,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
                      "Phone 2 - Value\nAna Petrova,Ana,Petrova,Mobile,+359 88 111 ::: +359 88 222,"
                      "Work,02 333 ::: 02 444\n")
        << Columns{{"ime", "Ana"},
                   {"familia", "Petrova"},
                   {"tel", "+359 88 111"},
                   {"tel1", "+359 88 222"},
                   {"tel2", "02 333"},
                   {"other", "Phone 1 - Type: Mobile\nPhone 2 - Type: Work\nPhone 2 - Value: "
                             "02 444"}};
    QTest::newRow("a date that is none is kept as text")
        << QByteArray("First Name,Birthday,,\nBo,sometime in May,extra,more\n")
        << Columns{{"ime", "Bo"},
                   {"other", "Birthday: sometime in May\nColumn 3: extra\n"
                             "Column 4: more"}};
}

void tst_exchange_csv::mapsCommonColumnNames() {
    QFETCH(QByteArray, file);
    QFETCH(Columns, expected);
    const QList<ContactRecord> contacts = contactsOf(file);
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(columnsDiffer(contacts.first(), expected), QString());
}

// Spreadsheets write slash dates in the user's locale; the file's dates tell which.
void tst_exchange_csv::readsSlashDatesInTheFilesOrder_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("birthdays");

    QTest::newRow("day first, as a later row shows")
        << QByteArray("Name,Birthday\nA,05/04/1991\nB,20/01/1991\nC,1/20/1991\n")
        << QStringList{"1991-04-05", "1991-01-20", ""};
    QTest::newRow("month first, as a later row shows")
        << QByteArray("Name,Birthday\nA,05/04/1991\nB,1/20/1991\n")
        << QStringList{"1991-05-04", "1991-01-20"};
    QTest::newRow("either, read day first")
        << QByteArray("Name,Birthday\nA,05/04/1991\n") << QStringList{"1991-04-05"};
}

void tst_exchange_csv::readsSlashDatesInTheFilesOrder() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, birthdays);
    QStringList read;
    for (const ContactRecord& contact : contactsOf(file))
        read << recordColumns(contact).value("rd");
    QCOMPARE(read, birthdays);
}

void tst_exchange_csv::readsQuotedLinesAcrossPieces() {
    // The quoted field's lines reach from the first piece into the second.
    const QByteArray start = "Name,Notes\n" + QByteArray("Ana,line\n").repeated(115000);
    const QByteArray quoted = QByteArray("x\n").repeated(20000) + "end";
    const QList<exchange::CsvRow> rows = exchange::readCsv(
        start + "Bob,\"" + quoted + "\"\nEve,\"a \"\"b\"\"\"\n", QStringLiteral("in.csv"));
    QCOMPARE(rows.size(), 115003);
    QCOMPARE(rows.at(115001).fields, (QStringList{"Bob", QString::fromLatin1(quoted)}));
    QCOMPARE(rows.at(115001).line, 115002);
    QCOMPARE(rows.last().fields, (QStringList{"Eve", "a \"b\""}));
    QCOMPARE(rows.last().line, 135003);
}

void tst_exchange_csv::refusesBadInput_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("a quote that never closes")
        << QByteArray("a,b\n1,2\n3,\"four\n5,6\n")
        << "in.csv: line 3: a quoted field begins here and never ends: a closing \" is missing "
           "(is the file cut short?)";
    QTest::newRow("binary data") << QByteArray("a,b\n1,2\n\x7f"
                                               "ELF\0\0",
                                               13)
                                 << "in.csv: line 3: binary data (a NUL byte): this is not a CSV "
                                    "file";
    QTest::newRow("Latin-1 text") << QByteArray("a,b\nJos\xe9,1\n")
                                  << "in.csv: line 2: the byte 0xE9 after \"Jos\" is not valid "
                                     "UTF-8: if the file is in another character set, save it as "
                                     "UTF-8";
    QTest::newRow("one bad byte at the very end of a UTF-8 file")
        << QByteArray("Name,Notes\nЗоя,ok\nAna,caf\xc3")
        << "in.csv: line 3: the byte 0xC3 after \"Ana,caf\" is not valid UTF-8, though the rest "
           "of the file is: mend or remove that byte";
    QTest::newRow("UTF-16 with a surrogate that has no pair")
        << QByteArray("\xff\xfeN\0a\0m\0e\0\n\0\x3d\xd8\n\0", 16)
        << "in.csv: line 2: the text is not valid UTF-16LE, which its byte-order mark names";

    const QByteArray utf8 = manyRows("Зоя,ok\n");
    const int lines = int(utf8.count('\n'));
    QTest::newRow("a bad byte far into a UTF-8 file")
        << utf8 + "Ana,caf\xe9\n"
        << QStringLiteral("in.csv: line %1: the byte 0xE9 after \"Ana,caf\" is not valid UTF-8, "
                          "though the rest of the file is: mend or remove that byte")
               .arg(lines + 1);
    const QByteArray badByteFirst = "Name\nJos\xe9\n" + manyRows("Ana,ok\n");
    QTest::newRow("binary data after a bad byte, far into the file")
        << badByteFirst + QByteArray("x\0", 2)
        << QStringLiteral("in.csv: line %1: binary data (a NUL byte): this is not a CSV file")
               .arg(badByteFirst.count('\n') + 1);
    QTest::newRow("a quote that never closes, far into the file")
        << utf8 + "Ana,\"open\n"
        << QStringLiteral("in.csv: line %1: a quoted field begins here and never ends: a closing "
                          "\" is missing (is the file cut short?)")
               .arg(lines + 1);
}

void tst_exchange_csv::refusesBadInput() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QCOMPARE(readError(file), message);
}

void tst_exchange_csv::ownCsvReadsBackUnchanged() {
    ContactRecord r;
    r.uid = QStringLiteral("urn:uuid:3");
    r.ime = QStringLiteral("  ");
    r.familia = QStringLiteral("Müller, \"Jr.\"");
    r.rd = store::datetime::fromDate(QDate(exchange::datetext::kYearlessYear, 2, 29));
    r.other = QStringLiteral("line one\nline; two,\r\nthree ");
    r.adres = QStringLiteral("Hauptstraße 7\n10115 Berlin");
    r.tel1 = QStringLiteral("+49 30 1234");
    r.timers[3] = store::datetime::fromDateTime(QDateTime(QDate(2027, 1, 1), QTime(8, 15)));
    r.texts[0] = QStringLiteral("only a text");
    r.status = QStringLiteral("s");
    const QByteArray file = exchange::csvLine(exchange::contactsCsvHeader()) +
                            exchange::csvLine(exchange::contactsCsvRow(r));
    const QList<ContactRecord> contacts = contactsOf(file);
    QCOMPARE(contacts.size(), 1);
    QCOMPARE(recordText(contacts.first()), recordText(r));
}

void tst_exchange_csv::formulaCellsAreWrittenAsText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("cell");

    QTest::newRow("a formula with quotes")
        << "=HYPERLINK(\"http://x.example\",\"y\")"
        << QByteArray("\"'=HYPERLINK(\"\"http://x.example\"\",\"\"y\"\")\"");
    QTest::newRow("a command") << "=cmd|' /C calc'!A0" << QByteArray("'=cmd|' /C calc'!A0");
    QTest::newRow("a phone number") << "+359 88 123" << QByteArray("'+359 88 123");
    QTest::newRow("a minus") << "-5" << QByteArray("'-5");
    QTest::newRow("an at sign") << "@SUM(A1)" << QByteArray("'@SUM(A1)");
    QTest::newRow("a tab") << "\tx" << QByteArray("'\tx");
    QTest::newRow("a carriage return") << "\rx" << QByteArray("\"'\rx\"");
    QTest::newRow("an apostrophe") << "'quoted" << QByteArray("''quoted");
    QTest::newRow("an apostrophe before a formula") << "'=x" << QByteArray("''=x");
    QTest::newRow("an apostrophe alone") << "'" << QByteArray("''");
    QTest::newRow("a sign inside") << "a=b-c" << QByteArray("a=b-c");
}

void tst_exchange_csv::formulaCellsAreWrittenAsText() {
    QFETCH(QString, value);
    QFETCH(QByteArray, cell);
    const QByteArray line = exchange::csvLine({value, QStringLiteral("x")});
    QCOMPARE(line, cell + ",x\r\n");
    const QList<exchange::CsvRow> rows = exchange::readCsv(line, QStringLiteral("in.csv"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().fields, (QStringList{value, QStringLiteral("x")}));
}

QTEST_GUILESS_MAIN(tst_exchange_csv)
#include "tst_exchange_csv.moc"
