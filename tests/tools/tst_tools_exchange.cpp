// contactdb import and export as a user runs them: round trips, updates by UID, refused
// records and damaged files that leave 4rd.mdb as it was.

#include "ProgramRun.h"

#include "Connection.h"
#include "Statement.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr char kPassword[] = "exchange-test-password";

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of a folder, name and contents, or the file itself.
QByteArray exported(const QString& path) {
    const QDir folder(path);
    if (!QFileInfo(path).isDir())
        return contentsOf(path);
    QByteArray all;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
        all += name.toUtf8() + '\n' + contentsOf(folder.filePath(name));
    return all;
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

QByteArrayList uidLines(const QByteArray& cards) {
    QByteArrayList uids;
    for (const QByteArray& line : cards.split('\n'))
        if (line.startsWith("UID:"))
            uids.append(line);
    return uids;
}

QByteArray card(const QString& first, const QString& last) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + last.toUtf8() + ';' + first.toUtf8() +
           ";;;\r\nTEL:0888\r\nEND:VCARD\r\n";
}

} // namespace

class tst_tools_exchange : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void roundTripOfTheSampleGivesIdenticalFiles_data();
    void roundTripOfTheSampleGivesIdenticalFiles();
    void reimportUpdatesInsteadOfAdding();
    void importNamesTheFirstFewUnlessVerbose_data();
    void importNamesTheFirstFewUnlessVerbose();
    void uidsStayThroughAPasswordChange();
    void refusedRecords_data();
    void refusedRecords();
    void badInputLeavesTheFileUnchanged_data();
    void badInputLeavesTheFileUnchanged();
    void loansExportNamesTheirContact();
    void exportWithoutOutputGoesToStandardOutput();
    void upcomingListsTheDueDaysInDateOrder();
    void longImportShowsProgressOnATerminalOnly();

private:
    QString folder(const QString& name) const { return m_dir->filePath(name); }
    ProgramRun contactdb(const QStringList& arguments, const QString& where = "a") const;
    void create(const QString& where, int sample = 0) const;
    int contactCount(const QString& where) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_tools_exchange::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("a") && QDir(m_dir->path()).mkpath("b"));
}

void tst_tools_exchange::cleanup() {
    m_dir.reset();
}

ProgramRun tst_tools_exchange::contactdb(const QStringList& arguments, const QString& where) const {
    return runProgram(QStringLiteral(CONTACTDB_PATH), arguments, folder(where),
                      isolatedEnvironment(folder("home"), QString::fromLatin1(kPassword)));
}

void tst_tools_exchange::create(const QString& where, int sample) const {
    const ProgramRun run = contactdb(
        {QStringLiteral("create"), QStringLiteral("--sample"), QString::number(sample)}, where);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

int tst_tools_exchange::contactCount(const QString& where) const {
    store::Connection connection(QStringLiteral("check"));
    connection.open(folder(where) + QStringLiteral("/4rd.mdb"), QString::fromLatin1(kPassword));
    store::Statement count(connection, QStringLiteral("SELECT count(*) FROM danni"),
                           QStringLiteral("danni"));
    count.step();
    return count.column(0).toInt();
}

void tst_tools_exchange::roundTripOfTheSampleGivesIdenticalFiles_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::newRow("vCard 4.0") << QStringList{"--format", "vcard"} << "out.vcf";
    QTest::newRow("vCard 3.0") << QStringList{"--format", "vcard", "--vcard-version", "3.0"}
                               << "out.vcf";
    QTest::newRow("a folder of cards") << QStringList{"--format", "vcard"} << "cards/";
    QTest::newRow("CSV") << QStringList{"--format", "csv"} << "out.csv";
}

void tst_tools_exchange::roundTripOfTheSampleGivesIdenticalFiles() {
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    create("a", 200);
    create("b");
    const QStringList exportArguments =
        QStringList{"export"} + options + QStringList{"--output", output};
    ProgramRun run = contactdb(exportArguments, "a");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    run = contactdb({"import", folder("a") + '/' + output}, "b");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.endsWith("import: 200 added, 0 updated, 0 left out\n"), run.out.right(200));
    run = contactdb(exportArguments, "b");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    const QByteArray first = exported(folder("a") + '/' + output);
    QVERIFY(first.size() > 20000);
    QCOMPARE(exported(folder("b") + '/' + output), first);
}

void tst_tools_exchange::reimportUpdatesInsteadOfAdding() {
    create("a", 200);
    QCOMPARE(contactdb({"export", "--format", "vcard", "--output", "all.vcf"}).exitCode, 0);
    QByteArray cards = contentsOf(folder("a/all.vcf"));
    const qsizetype firstName = cards.indexOf("\r\nN:") + 4;
    cards.insert(firstName, "Renamed");
    writeFile(folder("a/all.vcf"), cards);

    const ProgramRun run = contactdb({"import", "all.vcf"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.endsWith("import: 0 added, 200 updated, 0 left out\n"), run.out.right(200));
    QVERIFY(run.out.startsWith("updated: all.vcf: card 1 \""));
    QCOMPARE(contactCount("a"), 200);
    const QByteArray after = contactdb({"export", "--format", "vcard"}).out;
    QVERIFY(after.contains("\r\nN:Renamed"));
    QCOMPARE(uidLines(after), uidLines(cards));
}

void tst_tools_exchange::importNamesTheFirstFewUnlessVerbose_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("named");
    QTest::addColumn<QString>("more");
    QTest::newRow("summary") << QStringList{} << 5
                             << "added: ... and 195 more (--verbose lists every one)\n";
    QTest::newRow("--verbose") << QStringList{"--verbose"} << 200 << QString();
    QTest::newRow("--dry-run") << QStringList{"--dry-run"} << 5
                               << "would add: ... and 195 more (--verbose lists every one)\n";
}

void tst_tools_exchange::importNamesTheFirstFewUnlessVerbose() {
    QFETCH(QStringList, options);
    QFETCH(int, named);
    QFETCH(QString, more);
    create("a", 200);
    create("b");
    QCOMPARE(contactdb({"export", "--format", "csv", "--output", "all.csv"}).exitCode, 0);
    const ProgramRun run =
        contactdb(QStringList{"import"} + options + QStringList{"../a/all.csv"}, "b");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString out = QString::fromUtf8(run.out);
    QCOMPARE(out.count(QRegularExpression("^(would add|added): all\\.csv: record \\d+ ",
                                          QRegularExpression::MultilineOption)),
             named);
    QVERIFY(out.contains("all.csv: record 1 "));
    QCOMPARE(out.contains(" more (--verbose"), !more.isEmpty());
    QVERIFY(more.isEmpty() || out.contains(more));
    QVERIFY(out.endsWith(" 200 added, 0 updated, 0 left out\n") ||
            out.endsWith(" 200 added, 0 updated, 0 left out; nothing was written\n"));
}

void tst_tools_exchange::uidsStayThroughAPasswordChange() {
    create("a", 20);
    const QByteArray before = contactdb({"export", "--format", "vcard"}).out;
    const QString newPassword = QStringLiteral("another-password");
    // No keyring is reachable, so passwd says so with 3 after re-keying the file.
    const ProgramRun passwd =
        runProgram(QStringLiteral(CONTACTDB_PATH), {"passwd"}, folder("a"),
                   isolatedEnvironment(folder("home"), QString::fromLatin1(kPassword)),
                   (newPassword + '\n' + newPassword + '\n').toUtf8());
    QCOMPARE(passwd.exitCode, 3);
    const ProgramRun after =
        runProgram(QStringLiteral(CONTACTDB_PATH), {"export", "--format", "vcard"}, folder("a"),
                   isolatedEnvironment(folder("home"), newPassword));
    QCOMPARE(after.exitCode, 0);
    QCOMPARE(uidLines(after.out), uidLines(before));
    QCOMPARE(uidLines(before).size(), 20);
}

void tst_tools_exchange::refusedRecords_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("contactsAfter");

    const QString longName(201, QChar(0x0416));
    const QByteArray twoCards = card("Ana", "Petrova") + card(longName, "Long");
    const QString refusal = "in.vcf: card 2 \"" + longName +
                            " Long\" (line 6): the first name (ime) has 201 characters, more than "
                            "the 200 it holds";
    QTest::newRow("all or nothing")
        << "in.vcf" << twoCards << QStringList{} << 1
        << "contactdb: " + refusal + "; nothing was imported (--skip-invalid imports the others)\n"
        << 0;
    QTest::newRow("--skip-invalid") << "in.vcf" << twoCards << QStringList{"--skip-invalid"} << 0
                                    << "left out: " + refusal << 1;
    QTest::newRow("--dry-run") << "in.vcf" << card("Ana", "Petrova") + card("Bo", "Berg")
                               << QStringList{"--dry-run"} << 0
                               << "dry run: 2 added, 0 updated, 0 left out; nothing was written"
                               << 0;
    QTest::newRow("a CSV phone too long")
        << "in.csv" << QByteArray("First Name,Phone\nAna,\"" + QByteArray(51, '1') + "\"\n")
        << QStringList{} << 1
        << "contactdb: in.csv: record 1 \"Ana\" (line 2): the first phone (tel) has 51 "
           "characters, more than the 50 it holds; nothing was imported (--skip-invalid imports "
           "the others)\n"
        << 0;
    QTest::newRow("a CSV without a header row")
        << "in.csv" << QByteArray("Ana,Petrova,0888 123\nBo,Berg,0899 456\n") << QStringList{} << 1
        << "contactdb: in.csv: line 1: the first line names no column this program knows, such "
           "as Name, First Name, Last Name, Phone or Birthday: a CSV file must begin with a header "
           "row that names its columns\n"
        << 0;
}

void tst_tools_exchange::refusedRecords() {
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(int, contactsAfter);
    create("a");
    writeFile(folder("a/") + name, file);
    const ProgramRun run = contactdb(QStringList{"import"} + options + QStringList{name});
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0)
        QVERIFY2(QString::fromUtf8(run.out).contains(message), run.out.constData());
    else
        QCOMPARE(run.err, message);
    QCOMPARE(contactCount("a"), contactsAfter);
}

void tst_tools_exchange::badInputLeavesTheFileUnchanged_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("truncated card")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana Petrova\r\nN:Petrova;An")
        << "bad.vcf: line 4: the file ends inside the card begun on line 1: END:VCARD is missing "
           "(is the file cut short?)";
    QTest::newRow("card without END:VCARD")
        << card("Ana", "Petrova").replace("END:VCARD\r\n", "") + card("Bo", "Berg")
        << "bad.vcf: line 5: a new card begins before the card begun on line 1 has ended: "
           "END:VCARD is missing";
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 37) % 251);
    QTest::newRow("binary file") << binary
                                 << "bad.vcf: line 1: binary data (a NUL byte): this is not a "
                                    "vCard file";
    QTest::newRow("50 MB file")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:") + QByteArray(50 * 1024 * 1024, 'a')
        << "bad.vcf: line 3: a property longer than 16 MB; this is not an address book's card";
    QTest::newRow("wrong encoding")
        << card("Ana", "Petrova") + QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Garc\xed"
                                               "a;Jos\xe9;;;\r\nEND:VCARD\r\n")
        << "bad.vcf: line 8: the byte 0xED after \"N:Garc\" is not valid UTF-8: if the file is in "
           "another character set, save it as UTF-8";
}

void tst_tools_exchange::badInputLeavesTheFileUnchanged() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    create("a", 3);
    const QByteArray before = contentsOf(folder("a/4rd.mdb"));
    writeFile(folder("a/bad.vcf"), file);
    const ProgramRun run = contactdb({"import", "bad.vcf"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "contactdb: " + message + '\n');
    QCOMPARE(contentsOf(folder("a/4rd.mdb")), before);
    QCOMPARE(contactCount("a"), 3);
}

void tst_tools_exchange::loansExportNamesTheirContact() {
    create("a", 200);
    const ProgramRun run = contactdb({"export", "--format", "csv", "--loans"});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.first(), "zaemi_ID,what,date_zaem,date_back,client_ID,client_name\r");
    QCOMPARE(lines.size(), 200 + 2); // the header and the empty text after the last CRLF
    int named = 0;
    for (const QByteArray& line : lines.mid(1, 200))
        named += !line.endsWith(",\r");
    QVERIFY2(named > 180 && named < 200, "most loans name a contact, a few a deleted one");
}

void tst_tools_exchange::exportWithoutOutputGoesToStandardOutput() {
    create("a", 20);
    QCOMPARE(contactdb({"export", "--format", "vcard", "--output", "out.vcf"}).exitCode, 0);
    const ProgramRun run = contactdb({"export", "--format", "vcard"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, contentsOf(folder("a/out.vcf")));
}

void tst_tools_exchange::upcomingListsTheDueDaysInDateOrder() {
    create("a", 200);
    const ProgramRun text = contactdb({"upcoming", "--days", "3"});
    QCOMPARE(text.exitCode, 0);
    const ProgramRun tsv = contactdb({"upcoming", "--days=3", "--format", "tsv"});
    QCOMPARE(tsv.exitCode, 0);
    const QDate today = QDate::currentDate();
    QStringList dates;
    QMap<QString, int> kinds;
    QByteArrayList lines = tsv.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        QCOMPARE(fields.size(), 6);
        dates << QString::fromLatin1(fields.at(0));
        kinds[QString::fromLatin1(fields.at(1))] += 1;
        const QDate date = QDate::fromString(dates.last(), Qt::ISODate);
        QVERIFY(date < today.addDays(3));
        QCOMPARE(fields.at(1) == "loan-overdue", date < today);
        QCOMPARE(!fields.at(5).isEmpty(), fields.at(1) == "birthday");
    }
    QStringList sorted = dates;
    sorted.sort();
    QCOMPARE(dates, sorted);
    // The sample gives two contacts a birthday and two an event on each of the three days.
    QVERIFY2(kinds.value("birthday") >= 6 && kinds.value("event") >= 6, qPrintable(text.out));
    QCOMPARE(QString::fromUtf8(text.out).count('\n'), dates.size());
    QVERIFY(text.out.contains(today.toString(Qt::ISODate).toUtf8() + "  birthday      "));
    QVERIFY(text.out.contains(" turns "));
    QCOMPARE(contactdb({"upcoming", "--days", "0"}).exitCode, 2);
}

void tst_tools_exchange::longImportShowsProgressOnATerminalOnly() {
    QVERIFY(QDir(m_dir->path()).mkpath("c"));
    create("a", 3000);
    create("b");
    create("c");
    QCOMPARE(contactdb({"export", "--format", "vcard", "--output", "all.vcf"}).exitCode, 0);
    // script(1) gives the import a terminal for its standard output and error.
    const QString command = QStringLiteral("'%1' import ../a/all.vcf").arg(CONTACTDB_PATH);
    const ProgramRun terminal =
        runProgram(QStringLiteral("script"), {"-q", "-e", "-c", command, "/dev/null"}, folder("b"),
                   isolatedEnvironment(folder("home"), QString::fromLatin1(kPassword)));
    QVERIFY2(terminal.exitCode == 0, terminal.out.constData());
    QVERIFY2(terminal.out.contains("\rimporting [") && terminal.out.contains("] 100% 3000/3000"),
             terminal.out.left(300).constData());
    const ProgramRun piped = contactdb({"import", "../a/all.vcf"}, "c");
    QCOMPARE(piped.exitCode, 0);
    QCOMPARE(piped.err, QString());
}

QTEST_GUILESS_MAIN(tst_tools_exchange)
#include "tst_tools_exchange.moc"
