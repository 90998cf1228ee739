// cmake --install of the built tree into a DESTDIR, for the prefixes a user or a package uses.

#include "ProgramRun.h"
#include "UserManifest.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a tool printed on both channels.
QString printed(const ProgramRun& run) {
    return QString::fromUtf8(run.out) + run.err;
}

ProgramRun
runTool(const QString& tool, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return runProgram(tool, arguments, QDir::currentPath(), environment);
}

QString desktopId() {
    return QStringLiteral(TRELVO_DESKTOP_ID);
}

// The files below the prefix that every installation holds, the autostart entry apart.
QStringList filesInPrefix() {
    QStringList files{
        QStringLiteral("bin/trelvo"),
        QStringLiteral("bin/vantik"),
        QStringLiteral("bin/contactdb"),
        QStringLiteral("share/applications/%1.desktop").arg(desktopId()),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(desktopId()),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(desktopId()),
        QStringLiteral("share/man/man1/trelvo.1.gz"),
        QStringLiteral("share/man/man1/vantik.1.gz"),
        QStringLiteral("share/man/man1/contactdb.1.gz"),
        QStringLiteral("share/doc/trelvo/copyright"),
        QStringLiteral("share/doc/trelvo/changelog.gz"),
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        files.append(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(desktopId()));
    return files;
}

// The value of a key in a desktop entry, as written: a semicolon there separates list items, and
// does not start a comment as QSettings reads it in an INI file.
QString entryValue(const QString& file, const QString& key) {
    QFile entry(file);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

QString joined(const QString& root, const QString& path) {
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

} // namespace

class tst_install_layout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void entriesNameInstalledPrograms();
    void desktopEntriesValidate_data();
    void desktopEntriesValidate();
    void metainfoValidates();
    void screenshotIsInTheSources();
    void installSaysNoWarningAndKeepsUserManifest();
    void uninstallLeavesOnlyWhatWasThere();

private:
    // Installs into a fresh DESTDIR and gives the files found there, as absolute paths.
    QStringList install(const QString& prefix);
    QString installedFile(const QString& path) const;

    QTemporaryDir m_dir;
    QString m_destDir;
    ProgramRun m_installed;
};

void tst_install_layout::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The checks below run on the system-wide layout that the package uses as well.
    QVERIFY(!install(QStringLiteral("/usr")).isEmpty());
}

QStringList tst_install_layout::install(const QString& prefix) {
    m_destDir = m_dir.filePath(QStringLiteral("root%1").arg(QDir(m_dir.path()).count()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_destDir);
    m_installed = runTool(QStringLiteral(CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                           QStringLiteral("--component"), QStringLiteral("trelvo"),
                           QStringLiteral("--prefix"), prefix},
                          environment);
    if (m_installed.exitCode != 0)
        qWarning().noquote() << printed(m_installed);
    QStringList files;
    QDirIterator it(m_destDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next().mid(m_destDir.size()));
    return files;
}

QString tst_install_layout::installedFile(const QString& path) const {
    return m_destDir + path;
}

void tst_install_layout::installedFiles_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("autostartDir");

    QTest::newRow("system") << "/usr"
                            << "/etc/xdg/autostart";
    QTest::newRow("local") << "/usr/local"
                           << "/usr/local/etc/xdg/autostart";
    QTest::newRow("one user") << "/home/someone/.local"
                              << "/home/someone/.local/etc/xdg/autostart";
    QTest::newRow("opt") << "/opt/addressbook"
                         << "/etc/opt/addressbook/xdg/autostart";
}

void tst_install_layout::installedFiles() {
    QFETCH(QString, prefix);
    QFETCH(QString, autostartDir);

    const QStringList files = install(prefix);
    QStringList expected;
    for (const QString& file : filesInPrefix())
        expected.append(joined(prefix, file));
    expected.append(joined(autostartDir, QStringLiteral("vantik.desktop")));
    for (const QString& file : std::as_const(expected))
        QVERIFY2(files.contains(file), qPrintable(file + " is missing"));
    for (const QString& file : files)
        QVERIFY2(expected.contains(file), qPrintable(file + " was not expected"));
    const QString vantik = installedFile(joined(autostartDir, QStringLiteral("vantik.desktop")));
    // At login, a user without an address book sees nothing.
    QCOMPARE(entryValue(vantik, QStringLiteral("Exec")),
             joined(prefix, QStringLiteral("bin/vantik")) + QStringLiteral(" --at-login"));
}

void tst_install_layout::entriesNameInstalledPrograms() {
    install(QStringLiteral("/usr"));
    const QString launcher =
        installedFile(QStringLiteral("/usr/share/applications/%1.desktop").arg(desktopId()));
    QCOMPARE(entryValue(launcher, QStringLiteral("Exec")), QStringLiteral("/usr/bin/trelvo"));
    QCOMPARE(entryValue(launcher, QStringLiteral("Icon")), desktopId());
    QCOMPARE(entryValue(launcher, QStringLiteral("Categories")),
             QStringLiteral("Office;ContactManagement;"));
}

void tst_install_layout::desktopEntriesValidate_data() {
    QTest::addColumn<QString>("entry");

    QTest::newRow("launcher")
        << QStringLiteral("/usr/share/applications/%1.desktop").arg(desktopId());
    QTest::newRow("autostart") << QStringLiteral("/etc/xdg/autostart/vantik.desktop");
}

void tst_install_layout::desktopEntriesValidate() {
    QFETCH(QString, entry);

    install(QStringLiteral("/usr"));
    const ProgramRun validated =
        runTool(QStringLiteral("desktop-file-validate"), {installedFile(entry)});
    QVERIFY2(validated.exitCode == 0, qPrintable(printed(validated)));
    // It reports hints and deprecations too; none is acceptable here.
    QCOMPARE(printed(validated).trimmed(), QString());
}

void tst_install_layout::metainfoValidates() {
    install(QStringLiteral("/usr"));
    const QString metainfo =
        installedFile(QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(desktopId()));
    const ProgramRun validated =
        runTool(QStringLiteral("appstreamcli"),
                {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
    QVERIFY2(validated.exitCode == 0, qPrintable(printed(validated)));
}

// The image the metainfo names is the one scripts/screenshot drew, at the size it declares.
void tst_install_layout::screenshotIsInTheSources() {
    install(QStringLiteral("/usr"));
    QFile metainfo(
        installedFile(QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(desktopId())));
    QVERIFY(metainfo.open(QIODevice::ReadOnly));
    const QRegularExpression image(QStringLiteral(
        R"re(<image type="source" width="(\d+)" height="(\d+)">[^<]*/([^/<]+)</image>)re"));
    const QRegularExpressionMatch match = image.match(QString::fromUtf8(metainfo.readAll()));
    QVERIFY(match.hasMatch());
    const QImage shot(QStringLiteral(SOURCE_DIR "/desktop/screenshots/") + match.captured(3));
    QVERIFY2(!shot.isNull(), qPrintable(match.captured(3) + " is not in desktop/screenshots"));
    QCOMPARE(shot.size(), QSize(match.captured(1).toInt(), match.captured(2).toInt()));
}

// A developer warning of CMake at every install hides the ones that matter; the install of the
// whole product is one component, whose record is not the user's.
void tst_install_layout::installSaysNoWarningAndKeepsUserManifest() {
    const std::optional<QByteArray> before = userInstallManifest();
    install(QStringLiteral("/usr"));
    QCOMPARE(m_installed.exitCode, 0);
    QVERIFY2(!printed(m_installed).contains(QStringLiteral("Warning")),
             qPrintable(printed(m_installed)));
    QVERIFY(userInstallManifest() == before);
}

// The uninstall target's script, here on the record of the install just made: every file goes,
// and the product's own folder; another program's file stays.
void tst_install_layout::uninstallLeavesOnlyWhatWasThere() {
    install(QStringLiteral("/usr"));
    const QString other = installedFile(QStringLiteral("/usr/share/applications/other.desktop"));
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::WriteOnly));
    otherFile.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DESTDIR"), m_destDir);
    const ProgramRun removed =
        runTool(QStringLiteral(CMAKE_COMMAND),
                {QStringLiteral("-DMANIFEST=" BUILD_DIR "/install_manifest_trelvo.txt"),
                 QStringLiteral("-DOWN_FOLDER=trelvo"), QStringLiteral("-P"),
                 QStringLiteral(SOURCE_DIR "/cmake/Uninstall.cmake")},
                environment);
    QVERIFY2(removed.exitCode == 0, qPrintable(printed(removed)));
    QDirIterator it(m_destDir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList left;
    while (it.hasNext()) {
        const QFileInfo entry(it.nextFileInfo());
        if (!entry.isDir() || entry.fileName() == QLatin1String("trelvo"))
            left.append(entry.filePath().mid(m_destDir.size()));
    }
    QCOMPARE(left, QStringList{QStringLiteral("/usr/share/applications/other.desktop")});
}

QTEST_GUILESS_MAIN(tst_install_layout)
#include "tst_install_layout.moc"
