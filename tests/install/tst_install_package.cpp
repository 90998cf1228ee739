// cpack -G DEB on this build: what the package declares, what it holds, and lintian's verdict.

#include "ProgramRun.h"
#include "UserManifest.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

ProgramRun runTool(const QString& tool, const QStringList& arguments) {
    return runProgram(tool, arguments, QDir::currentPath(),
                      QProcessEnvironment::systemEnvironment());
}

} // namespace

class tst_install_package : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void controlFields_data();
    void controlFields();
    void holdsTheInstalledTree_data();
    void holdsTheInstalledTree();
    void autostartEntryIsConffile();
    void launcherNamesInstalledProgram();
    void lintianFindsNoError();
    void userManifestStays();

private:
    QTemporaryDir m_dir;
    QString m_package;
    std::optional<QByteArray> m_manifestBefore;
};

void tst_install_package::initTestCase() {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "file", "lintian"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed; scripts/install-deps installs it")
                                 .arg(QLatin1String(tool))));
    }
    QVERIFY(m_dir.isValid());
    m_manifestBefore = userInstallManifest();
    const ProgramRun packed = runTool(QStringLiteral(CPACK_COMMAND),
                                      {QStringLiteral("--config"), QStringLiteral(CPACK_CONFIG),
                                       QStringLiteral("-B"), m_dir.path()});
    QVERIFY2(packed.exitCode == 0, qPrintable(QString::fromUtf8(packed.out) + packed.err));
    const QStringList packages =
        QDir(m_dir.path()).entryList({QStringLiteral("trelvo_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    m_package = m_dir.filePath(packages.first());
    QVERIFY(m_package.contains(QStringLiteral("trelvo_" PROJECT_VERSION "_")));
}

void tst_install_package::controlFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");

    QTest::newRow("package") << "Package"
                             << "trelvo";
    QTest::newRow("version") << "Version" << PROJECT_VERSION;
    QTest::newRow("section") << "Section"
                             << "utils";
    QTest::newRow("recommends") << "Recommends"
                                << "libsecret-1-0";
}

void tst_install_package::controlFields() {
    QFETCH(QString, field);
    QFETCH(QString, value);

    const ProgramRun shown =
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, field});
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(QString::fromUtf8(shown.out.trimmed()), value);
}

void tst_install_package::holdsTheInstalledTree_data() {
    QTest::addColumn<QString>("path");

    for (const char* path : {"./usr/bin/trelvo", "./usr/bin/vantik", "./usr/bin/contactdb",
                             "./etc/xdg/autostart/vantik.desktop",
                             "./usr/share/applications/org.example.Trelvo.desktop",
                             "./usr/share/metainfo/org.example.Trelvo.metainfo.xml",
                             "./usr/share/icons/hicolor/scalable/apps/org.example.Trelvo.svg",
                             "./usr/share/icons/hicolor/48x48/apps/org.example.Trelvo.png",
                             "./usr/share/man/man1/trelvo.1.gz", "./usr/share/doc/trelvo/copyright",
                             "./usr/share/doc/trelvo/changelog.gz"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void tst_install_package::holdsTheInstalledTree() {
    QFETCH(QString, path);

    const ProgramRun listing =
        runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_package});
    QCOMPARE(listing.exitCode, 0);
    const QString listed = QString::fromUtf8(listing.out);
    QVERIFY2(listed.contains(QLatin1Char(' ') + path + QLatin1Char('\n')), qPrintable(listed));
    // Nothing of the build's own prefix leaks into the package.
    QVERIFY(!listed.contains(QStringLiteral("/usr/local")));
}

void tst_install_package::autostartEntryIsConffile() {
    const ProgramRun conffiles =
        runTool(QStringLiteral("dpkg-deb"),
                {QStringLiteral("--info"), m_package, QStringLiteral("conffiles")});
    QCOMPARE(conffiles.exitCode, 0);
    QCOMPARE(QString::fromUtf8(conffiles.out.trimmed()),
             QStringLiteral("/etc/xdg/autostart/vantik.desktop"));
}

void tst_install_package::launcherNamesInstalledProgram() {
    const QString unpacked = m_dir.filePath(QStringLiteral("unpacked"));
    QCOMPARE(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_package, unpacked})
                 .exitCode,
             0);
    QFile launcher(unpacked + QStringLiteral("/usr/share/applications/org.example.Trelvo.desktop"));
    QVERIFY(launcher.open(QIODevice::ReadOnly));
    QVERIFY(launcher.readAll().contains("\nExec=/usr/bin/trelvo\n"));
    QFile autostart(unpacked + QStringLiteral("/etc/xdg/autostart/vantik.desktop"));
    QVERIFY(autostart.open(QIODevice::ReadOnly));
    QVERIFY(autostart.readAll().contains("\nExec=/usr/bin/vantik --at-login\n"));
}

void tst_install_package::lintianFindsNoError() {
    const ProgramRun run = runTool(QStringLiteral("lintian"), {m_package});
    const QString checked = QString::fromUtf8(run.out);
    qInfo().noquote() << "lintian:" << (checked.trimmed().isEmpty() ? "no tags" : checked);
    QVERIFY2(run.exitCode == 0, qPrintable(checked + run.err));
    QVERIFY2(!checked.contains(QStringLiteral("\nE: ")) && !checked.startsWith("E: "),
             qPrintable(checked));
}

// The package's install records itself elsewhere, so that making a package does not lose the
// record of a user's own install.
void tst_install_package::userManifestStays() {
    QVERIFY(userInstallManifest() == m_manifestBefore);
}

QTEST_GUILESS_MAIN(tst_install_package)
#include "tst_install_package.moc"
