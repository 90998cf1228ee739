// --help and --version of the three programs, run where a window or a database would fail: no
// display, no platform plugin chosen, no 4rd.mdb in the folder.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class tst_tools_options : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutWindowOrDatabase_data();
    void answersWithoutWindowOrDatabase();
};

void tst_tools_options::answersWithoutWindowOrDatabase_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("firstLine");

    const QString version = QStringLiteral(PROJECT_VERSION);
    QTest::newRow("trelvo --help") << TRELVO_PATH << "--help"
                                   << "Usage: trelvo [--help | --version]";
    QTest::newRow("trelvo -h") << TRELVO_PATH << "-h"
                               << "Usage: trelvo [--help | --version]";
    QTest::newRow("trelvo --version") << TRELVO_PATH << "--version"
                                      << "trelvo " + version;
    QTest::newRow("vantik --help") << VANTIK_PATH << "--help"
                                   << "Usage: vantik [--help | --version]";
    QTest::newRow("vantik --version") << VANTIK_PATH << "--version"
                                      << "vantik " + version;
    QTest::newRow("contactdb --help") << CONTACTDB_PATH << "--help"
                                      << "Usage: contactdb <command>";
    QTest::newRow("contactdb --version") << CONTACTDB_PATH << "--version"
                                         << "contactdb " + version;
}

void tst_tools_options::answersWithoutWindowOrDatabase() {
    QFETCH(QString, program);
    QFETCH(QString, argument);
    QFETCH(QString, firstLine);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DatabasePassword"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(program, {argument});
    QVERIFY(process.waitForFinished(60000));

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(out.section(QLatin1Char('\n'), 0, 0), firstLine);
    QVERIFY(out.endsWith(QLatin1Char('\n')));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(tst_tools_options)
#include "tst_tools_options.moc"
