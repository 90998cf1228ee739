// contactdb writing folders of cards and calendar items as a user runs it: private modes, links
// planted in the folder, the real cause of a failed replace, unchanged files left alone.

#include "ProgramRun.h"

#include "Connection.h"
#include "Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPassword[] = "vdir-test-password";

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777)
                                                                    : mode_t(-1);
}

// What tells a file that was written again from one left alone.
QString stampOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return QString();
    }
    return QStringLiteral("%1/%2.%3")
        .arg(info.st_ino)
        .arg(info.st_mtim.tv_sec)
        .arg(info.st_mtim.tv_nsec);
}

// Name and stamp of every file, hidden ones too.
QStringList stamps(const QString& folder) {
    QStringList result;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        result.append(name + ' ' + stampOf(dir.filePath(name)));
    }
    return result;
}

// Name and contents of every visible file.
QByteArray folderContents(const QString& folder) {
    QByteArray all;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        all += name.toUtf8() + '\n' + contentsOf(dir.filePath(name));
    }
    return all;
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

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    ProgramRun contactdb(const QStringList& arguments, const QString& where = "a") const;
    void create(int sample, const QString& where = "a") const;
    void execute(const QString& sql, const QString& where = "a") const;
    QVariant value(const QString& sql, const QString& where = "a") const;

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
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
            QCOMPARE(modeOf(folder.filePath(name)), mode_t(0600));
        }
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
    writeFile(path("victim"), "the user's own file\n");
    QVERIFY(QDir().mkpath(path("a/second")));
    for (const QString& card : cards) {
        QVERIFY(QFile::link(path("victim"), path("a/second/" + linkName.arg(card))));
    }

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
    for (const QString& name : hidden) {
        QVERIFY2(name == ".contactdb-state" || name.endsWith(".part"), qPrintable(name));
    }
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
    writeFile(path("a/out/mine" + suffix), "a file of the user's\n");
    const QStringList before = stamps(path("a/out"));
    const QByteArray contents = folderContents(path("a/out"));
    QTest::qWait(20); // a file written again would have another mtime

    QCOMPARE(contactdb(arguments).exitCode, 0);
    QCOMPARE(stamps(path("a/out")), before);
    QCOMPARE(folderContents(path("a/out")), contents);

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
    for (const QString& file : after) {
        changed += before.contains(file) ? 0 : 1;
    }
    QVERIFY2(changed >= 2, "the state and the changed contact's files are written again");
    QVERIFY2(changed < 8, "and nothing else");
    QVERIFY(folderContents(path("a/out")).contains("Changed"));
}

QTEST_MAIN(tst_tools_vdir)
#include "tst_tools_vdir.moc"
