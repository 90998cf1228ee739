// --help and --version of the three programs, run where a window or a database would fail: no
// display, no platform plugin chosen, no 4rd.mdb in the folder.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The commands and options that a --help text offers: the first word of each line indented by
// two blanks that does not start with "-" (contactdb's commands), and every "--word".
QStringList offeredWords(const QString& help) {
    QStringList words;
    const QRegularExpression command(QStringLiteral("^  ([a-z]+)\\b"),
                                     QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& match : command.globalMatch(help))
        words.append(match.captured(1));
    const QRegularExpression option(QStringLiteral("--[a-z0-9-]+"));
    for (const QRegularExpressionMatch& match : option.globalMatch(help))
        words.append(match.captured(0));
    words.removeDuplicates();
    return words;
}

// A man page's source as its reader sees the words: no font changes, "\-" as "-", the requests'
// names dropped, blanks simplified.
QString manText(const QString& source) {
    QString text = source;
    text.replace(QRegularExpression(QStringLiteral("\\f[BIRP]")), QString());
    text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    text.replace(
        QRegularExpression(QStringLiteral("^\\.[A-Z]+ ?"), QRegularExpression::MultilineOption),
        QString());
    return text.simplified();
}

QString section(const QString& manSource, const QString& name) {
    const QString start = QStringLiteral(".SH ") + name + QLatin1Char('\n');
    const qsizetype from = manSource.indexOf(start);
    if (from < 0)
        return {};
    return manSource.mid(from, manSource.indexOf(QStringLiteral("\n.SH "), from + 1) - from);
}

} // namespace

class tst_tools_options : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutWindowOrDatabase_data();
    void answersWithoutWindowOrDatabase();
    void manPageNamesWhatHelpOffers_data();
    void manPageNamesWhatHelpOffers();

private:
    QString printedHelp(const QString& program);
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

QString tst_tools_options::printedHelp(const QString& program) {
    QProcess process;
    process.start(program, {QStringLiteral("--help")});
    if (!process.waitForFinished(60000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

void tst_tools_options::manPageNamesWhatHelpOffers_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");

    QTest::newRow("trelvo") << TRELVO_PATH << "trelvo";
    QTest::newRow("vantik") << VANTIK_PATH << "vantik";
    QTest::newRow("contactdb") << CONTACTDB_PATH << "contactdb";
}

// Every command of --help stands in the man page's synopsis (as "contactdb import"), and every
// option in the page.
void tst_tools_options::manPageNamesWhatHelpOffers() {
    QFETCH(QString, program);
    QFETCH(QString, name);

    const QStringList offered = offeredWords(printedHelp(program));
    QVERIFY(offered.contains(QStringLiteral("--help")));
    QFile page(QStringLiteral(MAN_DIR "/") + name + QStringLiteral(".1"));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    const QString source = QString::fromUtf8(page.readAll());
    const QString synopsis = manText(section(source, QStringLiteral("SYNOPSIS")));
    const QString text = manText(source);
    QStringList missing;
    for (const QString& word : offered) {
        const bool standing =
            word.startsWith(QLatin1Char('-'))
                ? text.contains(QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])")
                                                       .arg(QRegularExpression::escape(word))))
                : synopsis.contains(name + QLatin1Char(' ') + word);
        if (!standing)
            missing.append(word);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(page.fileName() + " lacks " + missing.join(", ")));
}

QTEST_GUILESS_MAIN(tst_tools_options)
#include "tst_tools_options.moc"
