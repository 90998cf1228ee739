#include "SqlcipherShell.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kShellTimeoutMs = 30000;

} // namespace

ShellRun runSqlcipherShell(const QString& file, const QByteArray& password,
                           const QByteArray& statements) {
    ShellRun run;
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty()) {
        run.err = QStringLiteral("the sqlcipher shell is not installed (scripts/install-deps)");
        return run;
    }
    QByteArray script;
    if (!password.isEmpty())
        script = ".output /dev/null\nPRAGMA key = '" + password +
                 "';\nPRAGMA cipher_compatibility = 3;\n.output\n";
    QProcess process;
    process.start(shell, {file});
    process.write(script + statements);
    process.closeWriteChannel();
    if (!process.waitForFinished(kShellTimeoutMs)) {
        run.err = QStringLiteral("the sqlcipher shell did not finish");
        return run;
    }
    run.finished = true;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
