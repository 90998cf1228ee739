#pragma once

#include <QByteArray>
#include <QString>

// What the sqlcipher shell printed.
struct ShellRun {
    bool finished = false; // false: no shell installed, or it did not end in time
    int exitCode = -1;
    QString out;
    QString err;
};

// The sqlcipher shell run on a file as a user runs it: the key, then the file format's cipher
// settings (SQLCipher 4 needs them; 3.4 ignores the pragma), then the statements. Without a
// password no key is given. The shell's answer to the key itself is not part of out.
ShellRun runSqlcipherShell(const QString& file, const QByteArray& password,
                           const QByteArray& statements);
