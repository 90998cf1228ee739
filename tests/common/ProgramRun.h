#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program run as a user runs it from a terminal, bounded in time.
struct ProgramRun {
    int exitCode = -1; // -2 for a crash, -1 when it did not start or finish
    QByteArray out;
    QString err;
};

// The environment of a child that can reach no keyring, settings or display of the user who
// runs the tests: home is its HOME and XDG folders; password its DatabasePassword.
QProcessEnvironment isolatedEnvironment(const QString& home, const QString& password);

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& folder,
                      const QProcessEnvironment& environment, const QByteArray& input = {});
