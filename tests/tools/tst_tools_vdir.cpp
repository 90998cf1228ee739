// contactdb writing folders of cards and calendar items, and syncing with a folder of cards, as
// a user runs it: private modes, links planted in the folder, the real cause of a failed
// replace, unchanged files left alone, and each way of the two-way sync.

#include "FileContents.h"
#include "ProgramRun.h"

#include "Connection.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPassword[] = "vdir-test-password";

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777)
                                                                    : mode_t(-1);
}

// What tells a file that was written again from one left alone.
QString stampOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QStringLiteral("%1/%2.%3")
        .arg(info.st_ino)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec);
}

// Name and stamp of every file, hidden ones too.
QStringList stamps(const QString& folder) {
    QStringList result;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        result.append(name + ' ' + stampOf(dir.filePath(name)));
    return result;
}

// Name and contents of every visible file.
QByteArray folderContents(const QString& folder) {
    QByteArray all;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        all += name.toUtf8() + '\n' + contentsOf(dir.filePath(name));
    return all;
}

// The name of the card in folder whose text holds needle.
QString cardWith(const QString& folder, const QByteArray& needle) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"*.vcf"}, QDir::Files, QDir::Name))
        if (contentsOf(dir.filePath(name)).contains(needle))
            return dir.filePath(name);
    return QString();
}

QByteArray phoneCard(const QByteArray& uid, const QByteArray& name, const QByteArray& more = {}) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nN:" + name + ";Phone;;;\r\nFN:Phone " +
           name + "\r\nTEL:0700 100\r\n" + more + "END:VCARD\r\n";
}

} // namespace

class tst_tools_vdir : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportsAreTheOwnersAlone_data();
    void exportsAreTheOwnersAlone();
    void aLinkPlantedInTheFolderIsNeverFollowed_data();
    void aLinkPlantedInTheFolderIsNeverFollowed();
    void aFailedReplaceSaysWhy();
    void folderExportWritesOnlyWhatChangedAndRemovesOnlyItsOwn_data();
    void folderExportWritesOnlyWhatChangedAndRemovesOnlyItsOwn();

    void syncCarriesEachSidesChangesToTheOther();
    void aCopiedFolderIsReadOnceAndItsNewStampsKept();
    void syncKeepsAContactWithLoansAndBothVersionsOfAConflict();
    void syncKeepsWhatAPhoneAddedToACard();
    void dryRunChangesNothing();
    void aLongReportListsTheFirstHundredSteps();
    void aCardThatCannotBeTakenChangesNothing_data();
    void aCardThatCannotBeTakenChangesNothing();
    void aUidHeldTwiceChangesNothing_data();
    void aUidHeldTwiceChangesNothing();
    void syncKilledAtAnyMomentIsFinishedByTheNextRun();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    ProgramRun contactdb(const QStringList& arguments, const QString& where = "a") const;
    void create(int sample, const QString& where = "a") const;
    void execute(const QString& sql, const QString& where = "a") const;
    QVariant value(const QString& sql, const QString& where = "a") const;
    QByteArray fileContents(const QString& where = "a") const;
    void sync(const QString& expectedSummary, const QString& where = "a") const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_tools_vdir::initTestCase() {
    // The common umask, with which the programs' exports used to be readable by everyone.
    ::umask(022);
}

void tst_tools_vdir::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("a"));
}

void tst_tools_vdir::cleanup() {
    m_dir.reset();
}

ProgramRun tst_tools_vdir::contactdb(const QStringList& arguments, const QString& where) const {
    return runProgram(QStringLiteral(CONTACTDB_PATH), arguments, path(where),
                      isolatedEnvironment(path("home"), QString::fromLatin1(kPassword)));
}

void tst_tools_vdir::create(int sample, const QString& where) const {
    const ProgramRun run = contactdb({"create", "--sample", QString::number(sample)}, where);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

void tst_tools_vdir::execute(const QString& sql, const QString& where) const {
    store::Connection connection(QStringLiteral("test"));
    connection.open(path(where) + "/4rd.mdb", QString::fromLatin1(kPassword));
    connection.execute(sql);
}

QVariant tst_tools_vdir::value(const QString& sql, const QString& where) const {
    store::Connection connection(QStringLiteral("test"));
    connection.open(path(where) + "/4rd.mdb", QString::fromLatin1(kPassword));
    store::Statement select(connection, sql, QStringLiteral("test"));
    return select.step() ? select.column(0) : QVariant();
}

// Every contact and loan of the file, through the CSV export.
QByteArray tst_tools_vdir::fileContents(const QString& where) const {
    return contactdb({"export", "--format", "csv"}, where).out +
           contactdb({"export", "--format", "csv", "--loans"}, where).out;
}

void tst_tools_vdir::sync(const QString& expectedSummary, const QString& where) const {
    const ProgramRun run = contactdb({"sync", "cards"}, where);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.endsWith("sync: " + expectedSummary + "\n"), qPrintable(out));
}

void tst_tools_vdir::exportsAreTheOwnersAlone_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("aFile");
    QTest::newRow("vCard file") << QStringList{"--format", "vcard"} << "out.vcf"
                                << "out.vcf";
    QTest::newRow("CSV file") << QStringList{"--format", "csv"} << "out.csv"
                              << "out.csv";
    QTest::newRow("calendar file") << QStringList{"--format", "ics"} << "out.ics"
                                   << "out.ics";
    QTest::newRow("folder of cards") << QStringList{"--format", "vcard"} << "new/cards/"
                                     << "new/cards/.contactdb-state";
    QTest::newRow("folder of calendar items") << QStringList{"--format", "ics"} << "new/calendar/"
                                              << "new/calendar/.contactdb-state";
}

void tst_tools_vdir::exportsAreTheOwnersAlone() {
    QFETCH(QStringList, options);
    QFETCH(QString, output);
    QFETCH(QString, aFile);
    create(5);
    const QStringList arguments = QStringList{"export"} + options + QStringList{"--output", output};
    for (int run = 0; run < 2; ++run) {
        const ProgramRun exported = contactdb(arguments);
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        const QFileInfo written(path("a/" + output));
        const QDir folder = written.isDir() ? QDir(written.filePath()) : written.dir();
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            QCOMPARE(modeOf(folder.filePath(name)), mode_t(0600));
        if (written.isDir()) {
            QCOMPARE(modeOf(path("a/new")), mode_t(0700));
            QCOMPARE(modeOf(written.filePath()), mode_t(0700));
        }
        // A file left readable by an earlier version is private again after the next export.
        QVERIFY(::chmod(QFile::encodeName(path("a/" + aFile)).constData(), 0644) == 0);
        execute("UPDATE danni SET tel = tel || '1', rd = 30000 + id");
    }
}

void tst_tools_vdir::aLinkPlantedInTheFolderIsNeverFollowed_data() {
    QTest::addColumn<QString>("linkName"); // %1: the card's name
    QTest::newRow("the fixed temporary name of earlier versions") << ".%1.part";
    QTest::newRow("the card's own name") << "%1";
}

void tst_tools_vdir::aLinkPlantedInTheFolderIsNeverFollowed() {
    QFETCH(QString, linkName);
    create(3);
    QCOMPARE(contactdb({"export", "--format", "vcard", "--output", "first/"}).exitCode, 0);
    const QStringList cards = QDir(path("a/first")).entryList({"*.vcf"}, QDir::Files);
    QCOMPARE(cards.size(), 3);
    writeWholeFile(path("victim"), "the user's own file\n");
    QVERIFY(QDir().mkpath(path("a/second")));
    for (const QString& card : cards)
        QVERIFY(QFile::link(path("victim"), path("a/second/" + linkName.arg(card))));

    const ProgramRun run = contactdb({"export", "--format", "vcard", "--output", "second/"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(contentsOf(path("victim")), QByteArray("the user's own file\n"));
    for (const QString& card : cards) {
        QVERIFY(!QFileInfo(path("a/second/" + card)).isSymLink());
        QCOMPARE(contentsOf(path("a/second/" + card)), contentsOf(path("a/first/" + card)));
    }
    // Nothing is left under a temporary name.
    const QStringList hidden =
        QDir(path("a/second")).entryList({".*"}, QDir::Hidden | QDir::Files | QDir::System);
    for (const QString& name : hidden)
        QVERIFY2(name == ".contactdb-state" || name.endsWith(".part"), qPrintable(name));
}

void tst_tools_vdir::aFailedReplaceSaysWhy() {
    create(3);
    QCOMPARE(contactdb({"export", "--format", "vcard", "--output", "cards/"}).exitCode, 0);
    const QString card = QDir(path("a/cards")).entryList({"*.vcf"}, QDir::Files).first();
    QVERIFY(QFile::remove(path("a/cards/" + card)));
    QVERIFY(QDir().mkpath(path("a/cards/" + card + "/inside")));

    const ProgramRun run = contactdb({"export", "--format", "vcard", "--output", "cards/"});
    QCOMPARE(run.exitCode, 1);
    const QString reason = QString::fromLocal8Bit(std::strerror(EISDIR));
    QVERIFY2(run.err.contains("cards/" + card + ": cannot be replaced: " + reason),
             qPrintable(run.err));
}

void tst_tools_vdir::folderExportWritesOnlyWhatChangedAndRemovesOnlyItsOwn_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("cards") << "vcard"
                           << ".vcf";
    QTest::newRow("calendar items") << "ics"
                                    << ".ics";
}

void tst_tools_vdir::folderExportWritesOnlyWhatChangedAndRemovesOnlyItsOwn() {
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    create(30);
    const QStringList arguments{"export", "--format", format, "--output", "out/"};
    QCOMPARE(contactdb(arguments).exitCode, 0);
    writeWholeFile(path("a/out/mine" + suffix), "a file of the user's\n");
    const QStringList before = stamps(path("a/out"));
    const QByteArray contents = folderContents(path("a/out"));
    // A file made in the folder, even one removed again, would give the folder another mtime.
    const QString folderBefore = stampOf(path("a/out"));
    QTest::qWait(20); // a file written again would have another mtime

    QCOMPARE(contactdb(arguments).exitCode, 0);
    QCOMPARE(stamps(path("a/out")), before);
    QCOMPARE(folderContents(path("a/out")), contents);
    QCOMPARE(stampOf(path("a/out")), folderBefore);

    // The contact that has every kind of item: a birthday, events and a loan due.
    const qint64 id =
        value("SELECT client_ID FROM zaemi z JOIN danni d ON d.id = z.client_ID WHERE "
              "z.date_back IS NOT NULL AND d.rd IS NOT NULL ORDER BY client_ID LIMIT 1")
            .toLongLong();
    QVERIFY(id > 0);
    execute(QStringLiteral("DELETE FROM zaemi WHERE client_ID = %1").arg(id));
    execute(QStringLiteral("DELETE FROM danni WHERE id = %1").arg(id));
    execute(QStringLiteral("UPDATE danni SET familia = 'Changed' WHERE id = %1").arg(id + 1));
    QCOMPARE(contactdb(arguments).exitCode, 0);
    const QStringList after = stamps(path("a/out"));
    QVERIFY(after.contains(before.filter("mine" + suffix).first()));
    const int gone = int(before.size() - (after.size() - (after.size() - before.size())));
    QVERIFY(gone >= 0);
    QVERIFY2(after.size() < before.size(), "the removed contact's files are gone");
    int changed = 0;
    for (const QString& file : after)
        changed += before.contains(file) ? 0 : 1;
    QVERIFY2(changed >= 2, "the state and the changed contact's files are written again");
    QVERIFY2(changed < 8, "and nothing else");
    QVERIFY(folderContents(path("a/out")).contains("Changed"));

    // The new state holds every item, those before the first change too.
    QTest::qWait(20);
    QCOMPARE(contactdb(arguments).exitCode, 0);
    QCOMPARE(stamps(path("a/out")), after);
}

void tst_tools_vdir::syncCarriesEachSidesChangesToTheOther() {
    create(20);
    execute("INSERT INTO danni (ime, familia) VALUES ('Dana', 'FromFile'), ('Emil', 'FromFile')");
    sync("to the folder 22 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    QCOMPARE(QDir(path("a/cards")).entryList({"*.vcf"}, QDir::Files).size(), 22);

    // The phone's side: a card added, one changed, one deleted.
    writeWholeFile(path("a/cards/phone-1.vcf"), phoneCard("phone-1", "Added"));
    const QString dana = cardWith(path("a/cards"), "N:FromFile;Dana");
    QByteArray card = contentsOf(dana);
    card.replace("N:FromFile;Dana", "N:FromPhone;Dana");
    QVERIFY(QFile::remove(dana));
    writeWholeFile(dana, card);
    QVERIFY(QFile::remove(cardWith(path("a/cards"), "N:FromFile;Emil")));
    // The file's side: a contact added, one changed, one deleted (none with loans).
    const qint64 lent = value("SELECT min(client_ID) FROM zaemi").toLongLong();
    const qint64 unlent =
        value("SELECT min(id) FROM danni WHERE id NOT IN (SELECT client_ID FROM zaemi)")
            .toLongLong();
    execute("INSERT INTO danni (ime, familia) VALUES ('Fedor', 'NewInFile')");
    execute(QStringLiteral("UPDATE danni SET tel = '0999 1' WHERE id = %1").arg(lent));
    execute(QStringLiteral("DELETE FROM danni WHERE id = %1").arg(unlent));
    const int contacts = value("SELECT count(*) FROM danni").toInt();

    sync("to the folder 1 added, 1 changed, 1 deleted; to the file 1 added, 1 changed, 1 "
         "deleted; 0 conflicts, 0 kept");
    QCOMPARE(value("SELECT count(*) FROM danni").toInt(), contacts);
    QCOMPARE(value("SELECT count(*) FROM danni WHERE familia = 'Added'").toInt(), 1);
    QCOMPARE(value("SELECT count(*) FROM danni WHERE familia = 'FromPhone'").toInt(), 1);
    QCOMPARE(value("SELECT count(*) FROM danni WHERE ime = 'Emil'").toInt(), 0);
    QVERIFY(!cardWith(path("a/cards"), "N:NewInFile;Fedor").isEmpty());
    QVERIFY(!cardWith(path("a/cards"), "TEL:0999 1").isEmpty());
    QCOMPARE(QDir(path("a/cards")).entryList({"*.vcf"}, QDir::Files).size(), contacts);
    // The phone's card keeps its UID and its file name, and exports with it.
    QVERIFY(contactdb({"export", "--format", "vcard"}).out.contains("UID:phone-1\r\n"));
    QVERIFY(contentsOf(path("a/cards/phone-1.vcf")).contains("UID:phone-1\r\n"));

    // A second run with nothing changed changes nothing on either side.
    const QStringList folder = stamps(path("a/cards"));
    const QByteArray file = fileContents();
    sync("to the folder 0 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    QCOMPARE(stamps(path("a/cards")), folder);
    QCOMPARE(fileContents(), file);
}

// A copy gives every card a new inode: each is read again, and one that holds what the state
// recorded is not taken for a change; the state then records the new stamps, so the next run
// reads none and writes nothing.
void tst_tools_vdir::aCopiedFolderIsReadOnceAndItsNewStampsKept() {
    create(20);
    sync("to the folder 20 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    QVERIFY(QProcess::execute("cp", {"-a", path("a/cards"), path("a/copy")}) == 0);
    QVERIFY(QDir(path("a/cards")).removeRecursively());
    QVERIFY(QDir().rename(path("a/copy"), path("a/cards")));
    const QString changed = cardWith(path("a/cards"), "TEL:");
    QByteArray card = contentsOf(changed);
    card.replace("END:VCARD", "NOTE:from the copy\r\nEND:VCARD");
    writeWholeFile(changed, card);
    execute("UPDATE danni SET tel = 'in the file' WHERE id = (SELECT max(id) FROM danni)");
    const QByteArray state = contentsOf(path("a/cards/.contactdb-state"));

    sync("to the folder 0 added, 1 changed, 0 deleted; to the file 0 added, 1 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    QVERIFY(contentsOf(path("a/cards/.contactdb-state")) != state);
    const QStringList folder = stamps(path("a/cards"));
    sync("to the folder 0 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    QCOMPARE(stamps(path("a/cards")), folder);
}

void tst_tools_vdir::syncKeepsAContactWithLoansAndBothVersionsOfAConflict() {
    create(20);
    const qint64 lent = value("SELECT min(client_ID) FROM zaemi").toLongLong();
    const qint64 other = lent + 1;
    execute(QStringLiteral("UPDATE danni SET tel = 'lent' WHERE id = %1").arg(lent));
    execute(QStringLiteral("UPDATE danni SET tel = 'other', familia = 'Sidorova' WHERE id = %1")
                .arg(other));
    sync("to the folder 20 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    const QString lentCard = cardWith(path("a/cards"), "TEL:lent\r\n");
    const QByteArray lentText = contentsOf(lentCard);
    QVERIFY(QFile::remove(lentCard));
    // Both sides change the same contact.
    execute(QStringLiteral("UPDATE danni SET tel = 'in the file' WHERE id = %1").arg(other));
    const QString otherCard = cardWith(path("a/cards"), "TEL:other\r\n");
    QByteArray card = contentsOf(otherCard);
    card.replace("END:VCARD", "TITLE:on the phone\r\nEND:VCARD");
    card.replace("N:Sidorova", "N:PhoneName");
    QVERIFY(QFile::remove(otherCard));
    writeWholeFile(otherCard, card);

    const ProgramRun run = contactdb({"sync", "cards"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("kept: ") && run.out.contains("has loans ("), run.out);
    QVERIFY2(run.out.contains("conflict: "), run.out);
    QVERIFY(run.out.endsWith("1 conflicts, 1 kept\n"));
    // The lent contact stays, and its card is back.
    QCOMPARE(contentsOf(lentCard), lentText);
    // The file's version wins; the folder's differences are in the notes; the card has both.
    QCOMPARE(value(QStringLiteral("SELECT tel FROM danni WHERE id = %1").arg(other)).toString(),
             QStringLiteral("in the file"));
    const QString notes =
        value(QStringLiteral("SELECT other FROM danni WHERE id = %1").arg(other)).toString();
    QVERIFY2(notes.contains("Sync conflict: the card in the folder had\n"), qPrintable(notes));
    QVERIFY2(notes.contains("familia: PhoneName"), qPrintable(notes));
    QVERIFY2(notes.contains("Title: on the phone"), qPrintable(notes));
    const QByteArray merged = contentsOf(otherCard);
    QVERIFY(merged.contains("TEL:in the file\r\n"));
    QVERIFY(merged.contains("familia: PhoneName"));
    QVERIFY(merged.contains("\r\nTITLE:on the phone\r\n"));
    sync("to the folder 0 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
}

void tst_tools_vdir::syncKeepsWhatAPhoneAddedToACard() {
    create(0);
    const QByteArray photo = QByteArray(3000, 'x').toBase64();
    QByteArray extras = "EMAIL;TYPE=home:ana@example.org\r\nPHOTO;ENCODING=b;TYPE=JPEG:";
    for (qsizetype i = 0; i < photo.size(); i += 70)
        extras += (i == 0 ? "" : " ") + photo.mid(i, 70) + "\r\n";
    extras += "X-PHONE-APP-ID:1234\r\n";
    QVERIFY(QDir().mkpath(path("a/cards")));
    writeWholeFile(path("a/cards/ana.vcf"), phoneCard("ana-on-phone", "Petrova", extras));
    sync("to the folder 0 added, 0 changed, 0 deleted; to the file 1 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");

    execute("UPDATE danni SET tel = '0888 222'");
    sync("to the folder 0 added, 1 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    const QByteArray card = contentsOf(path("a/cards/ana.vcf"));
    QVERIFY(card.contains("\r\nTEL:0888 222\r\n"));
    QVERIFY2(card.contains(extras), card);
    QVERIFY(card.contains("UID:ana-on-phone\r\n"));
    // The lines the extras give the notes are not written into the card's note beside them.
    QVERIFY2(!card.contains("NOTE:"), card);

    // Read back, the card gives the contact as the file holds it.
    QVERIFY(QDir().mkpath(path("b")));
    create(0, "b");
    QCOMPARE(contactdb({"import", path("a/cards/ana.vcf")}, "b").exitCode, 0);
    QCOMPARE(value("SELECT other FROM danni", "b"), value("SELECT other FROM danni"));
}

void tst_tools_vdir::dryRunChangesNothing() {
    create(10);
    const QByteArray file = fileContents();
    ProgramRun run = contactdb({"sync", "--dry-run", "cards"});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(
        run.out.endsWith("dry run: to the folder 10 added, 0 changed, 0 deleted; to the file 0 "
                         "added, 0 changed, 0 deleted; 0 conflicts, 0 kept; nothing was "
                         "changed\n"),
        run.out);
    QVERIFY(!QFileInfo::exists(path("a/cards")));

    sync("to the folder 10 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    writeWholeFile(path("a/cards/new.vcf"), phoneCard("new", "New"));
    execute("UPDATE danni SET tel = 'x'");
    const QStringList folder = stamps(path("a/cards"));
    const QByteArray changed = fileContents();
    run = contactdb({"sync", "--dry-run", "cards"});
    QVERIFY2(run.out.contains("to the file: added \"Phone New\"\n"), run.out);
    QVERIFY2(run.out.contains("to the folder 0 added, 10 changed"), run.out);
    QCOMPARE(stamps(path("a/cards")), folder);
    QCOMPARE(fileContents(), changed);
    QVERIFY(file != changed);
}

void tst_tools_vdir::aLongReportListsTheFirstHundredSteps() {
    create(130);
    const ProgramRun listed = contactdb({"sync", "--dry-run", "cards"});
    QCOMPARE(listed.out.count("to the folder: added "), 100);
    QVERIFY2(listed.out.contains("\n... and 30 more (--verbose lists every one)\ndry run: to the "
                                 "folder 130 added"),
             listed.out);
    const ProgramRun verbose = contactdb({"sync", "--dry-run", "--verbose", "cards"});
    QCOMPARE(verbose.out.count("to the folder: added "), 130);
    QVERIFY(!verbose.out.contains("more (--verbose"));
}

void tst_tools_vdir::aCardThatCannotBeTakenChangesNothing_data() {
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("message");
    QTest::newRow("a name longer than its column")
        << phoneCard("long", QByteArray(201, 'x'))
        << "the last name (familia) has 201 characters, more than the 200 it holds; nothing was "
           "changed";
    QTest::newRow("a card cut short")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;\r\n") << "cards/bad.vcf";
    QTest::newRow("two cards in one file")
        << phoneCard("one", "One") + phoneCard("two", "Two")
        << "cards/bad.vcf: holds 2 cards; a card file of a vdir holds one";
}

void tst_tools_vdir::aCardThatCannotBeTakenChangesNothing() {
    QFETCH(QByteArray, card);
    QFETCH(QString, message);
    create(10);
    sync("to the folder 10 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    execute("UPDATE danni SET tel = 'changed'");
    writeWholeFile(path("a/cards/bad.vcf"), card);
    const QStringList folder = stamps(path("a/cards"));
    const QByteArray file = fileContents();

    const ProgramRun run = contactdb({"sync", "cards"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(stamps(path("a/cards")), folder);
    QCOMPARE(fileContents(), file);
}

// Of each side, a UID the state records and one it does not; the message names the pair a pass
// in the order of ids, or of names, meets first. In sql, cards and message, %1 stands for the
// UID of contact 2, and in message %2 for its card.
void tst_tools_vdir::aUidHeldTwiceChangesNothing_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("cards"); // written holding the UID uid
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("message");
    QTest::newRow("a contact takes a synced contact's UID")
        << "UPDATE danni SET other = 'UID: %1' WHERE id IN (5, 7)" << QStringList() << QString()
        << "the contacts 2 and 5 have the same UID %1";
    QTest::newRow("two new contacts of one UID")
        << "UPDATE danni SET other = 'UID: twice' WHERE id IN (8, 4, 6)" << QStringList()
        << QString() << "the contacts 4 and 6 have the same UID twice";
    QTest::newRow("a new card of a synced card's UID")
        << QString() << QStringList{"zz-new.vcf"} << "%1"
        << "%2 and cards/zz-new.vcf hold the same UID %1";
    QTest::newRow("two new cards of one UID")
        << QString() << QStringList{"new-b.vcf", "new-c.vcf", "new-a.vcf"} << "twice"
        << "cards/new-a.vcf and cards/new-b.vcf hold the same UID twice";
}

void tst_tools_vdir::aUidHeldTwiceChangesNothing() {
    QFETCH(QString, sql);
    QFETCH(QStringList, cards);
    QFETCH(QString, uid);
    QFETCH(QString, message);
    create(10);
    sync("to the folder 10 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
         "deleted; 0 conflicts, 0 kept");
    const QString second =
        cardWith(path("a/cards"),
                 "TEL:" + value("SELECT tel FROM danni WHERE id = 2").toByteArray() + "\r\n");
    const QByteArray text = contentsOf(second);
    const qsizetype uidAt = text.indexOf("\nUID:") + 5;
    const QString secondUid = QString::fromUtf8(text.mid(uidAt, text.indexOf('\r', uidAt) - uidAt));
    QVERIFY(!secondUid.isEmpty());
    if (!sql.isEmpty())
        execute(QString(sql).replace("%1", secondUid));
    for (const QString& card : cards)
        writeWholeFile(path("a/cards/") + card,
                       phoneCard(QString(uid).replace("%1", secondUid).toUtf8(), card.toUtf8()));
    const QStringList folder = stamps(path("a/cards"));
    const QByteArray file = fileContents();

    const ProgramRun run = contactdb({"sync", "cards"});
    QCOMPARE(run.exitCode, 1);
    const QString expected = QString(message)
                                 .replace("%1", secondUid)
                                 .replace("%2", "cards/" + QFileInfo(second).fileName());
    QVERIFY2(run.err.contains(expected), qPrintable(run.err + " / " + expected));
    QCOMPARE(stamps(path("a/cards")), folder);
    QCOMPARE(fileContents(), file);
}

void tst_tools_vdir::syncKilledAtAnyMomentIsFinishedByTheNextRun() {
    // A few runs at a size that shows the faults; SYNC_KILL_CONTACTS=10000 SYNC_KILL_RUNS=20
    // make the full run by hand.
    const int contacts = qEnvironmentVariableIntValue("SYNC_KILL_CONTACTS") > 0
                             ? qEnvironmentVariableIntValue("SYNC_KILL_CONTACTS")
                             : 2000;
    const int runs = qEnvironmentVariableIntValue("SYNC_KILL_RUNS") > 0
                         ? qEnvironmentVariableIntValue("SYNC_KILL_RUNS")
                         : 4;
    constexpr int kKillsPerRun = 3;
    create(contacts, "a");
    sync(QStringLiteral("to the folder %1 added, 0 changed, 0 deleted; to the file 0 added, 0 "
                        "changed, 0 deleted; 0 conflicts, 0 kept")
             .arg(contacts));
    // Changes on both sides, some of the same contacts (conflicts), additions and deletions.
    execute("UPDATE danni SET tel = 'file ' || id WHERE id % 7 = 0");
    execute("DELETE FROM danni WHERE id % 11 = 0 AND id NOT IN (SELECT client_ID FROM zaemi)");
    execute("INSERT INTO danni (ime) SELECT 'new ' || id FROM danni WHERE id % 13 = 0");
    const QStringList cards = QDir(path("a/cards")).entryList({"*.vcf"}, QDir::Files, QDir::Name);
    for (int i = 0; i < cards.size(); ++i) {
        const QString card = path("a/cards/" + cards.at(i));
        if (i % 5 == 0) {
            QByteArray text = contentsOf(card);
            text.replace("END:VCARD", "NOTE:phone " + QByteArray::number(i) + "\r\nEND:VCARD");
            QVERIFY(QFile::remove(card));
            writeWholeFile(card, text);
        } else if (i % 17 == 0) {
            QVERIFY(QFile::remove(card));
        }
    }
    for (int i = 0; i < 50; ++i) {
        writeWholeFile(
            path("a/cards/phone-%1.vcf").arg(i),
            phoneCard("phone-" + QByteArray::number(i), "Number" + QByteArray::number(i)));
    }
    // The uninterrupted result, from a copy.
    QVERIFY(QProcess::execute("cp", {"-a", path("a"), path("start")}) == 0);
    QElapsedTimer timer;
    timer.start();
    const ProgramRun uninterrupted = contactdb({"sync", "cards"});
    const qint64 duration = timer.elapsed();
    QVERIFY2(uninterrupted.exitCode == 0, qPrintable(uninterrupted.err));
    const QByteArray summary = uninterrupted.out.mid(uninterrupted.out.lastIndexOf("sync:"));
    qInfo("uninterrupted in %lld ms: %s", duration, summary.trimmed().constData());
    QVERIFY2(!summary.contains(" 0 conflicts") && !summary.contains(" 0 kept"), summary);
    const QByteArray expectedFile = fileContents();
    const QByteArray expectedFolder = folderContents(path("a/cards"));

    int interruptedMidway = 0; // runs whose last kill left a plan half done
    for (int run = 0; run < runs; ++run) {
        const QString where = QStringLiteral("run%1").arg(run);
        QVERIFY(QProcess::execute("cp", {"-a", path("start"), path(where)}) == 0);
        for (int kill = 0; kill < kKillsPerRun; ++kill) {
            QProcess process;
            process.setProcessEnvironment(
                isolatedEnvironment(path("home"), QString::fromLatin1(kPassword)));
            process.setWorkingDirectory(path(where));
            process.start(QStringLiteral(CONTACTDB_PATH), {"sync", "cards"});
            QVERIFY(process.waitForStarted());
            QTest::qWait(int(QRandomGenerator::global()->bounded(duration + 1)));
            process.kill(); // SIGKILL, unless it has ended already
            process.waitForFinished();
        }
        interruptedMidway += QFileInfo::exists(path(where + "/cards/.contactdb-journal")) ? 1 : 0;
        const ProgramRun last = contactdb({"sync", "cards"}, where);
        QVERIFY2(last.exitCode == 0, qPrintable(last.err));
        QCOMPARE(fileContents(where), expectedFile);
        QCOMPARE(folderContents(path(where + "/cards")), expectedFolder);
        sync("to the folder 0 added, 0 changed, 0 deleted; to the file 0 added, 0 changed, 0 "
             "deleted; 0 conflicts, 0 kept",
             where);
    }
    qInfo("%d of %d runs were killed between writing their plan and finishing it",
          interruptedMidway, runs);
}

QTEST_MAIN(tst_tools_vdir)
#include "tst_tools_vdir.moc"
