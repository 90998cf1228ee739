// Only SQLCipher may provide the sqlite3_* symbols in a program: libsqlite3 or QtSql's SQLite
// plugin beside it would put two engines with the same symbols into one process.

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

class tst_tools_linkage : public QObject {
    Q_OBJECT

private slots:
    void linksSqlcipherAndNoOtherEngine_data();
    void linksSqlcipherAndNoOtherEngine();
};

namespace {

// Standard output of a tool, or a null string when it cannot run.
QString output(const QString& tool, const QStringList& arguments) {
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return {};
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished() || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList directlyNeeded(const QString& program) {
    const QRegularExpression needed(
        QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^]]+)\\]"));
    QStringList libraries;
    auto matches = needed.globalMatch(output(QStringLiteral("readelf"), {"-d", program}));
    while (matches.hasNext())
        libraries.append(matches.next().captured(1));
    return libraries;
}

bool mentionsOtherEngine(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("libsqlite3\\.so|libQt6Sql")));
}

} // namespace

void tst_tools_linkage::linksSqlcipherAndNoOtherEngine_data() {
    QTest::addColumn<QString>("program");
    for (const QString& program : QStringLiteral(BUILT_PROGRAMS).split('|'))
        QTest::newRow(qPrintable(QFileInfo(program).fileName())) << program;
}

void tst_tools_linkage::linksSqlcipherAndNoOtherEngine() {
    QFETCH(QString, program);
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program + " is not built"));

    const QStringList needed = directlyNeeded(program);
    QVERIFY2(!needed.isEmpty(), "readelf (binutils) gave no NEEDED entries");
    QVERIFY2(!needed.filter(QRegularExpression(QStringLiteral("^libsqlcipher\\.so"))).isEmpty(),
             qPrintable(needed.join(' ')));
    QVERIFY2(!mentionsOtherEngine(needed.join(' ')), qPrintable(needed.join(' ')));

    // Every library loaded with it, not only the direct ones.
    const QString loaded = output(QStringLiteral("ldd"), {program});
    QVERIFY2(!loaded.isEmpty(), "ldd gave no output");
    QVERIFY2(!loaded.contains(QStringLiteral("not found")), qPrintable(loaded));
    QVERIFY2(!mentionsOtherEngine(loaded), qPrintable(loaded));
}

QTEST_GUILESS_MAIN(tst_tools_linkage)
#include "tst_tools_linkage.moc"
