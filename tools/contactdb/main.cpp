#include "Arguments.h"
#include "Commands.h"
#include "Console.h"
#include "ExchangeCommands.h"
#include "ExitCode.h"

#include "AppInfo.h"
#include "CoreDumps.h"
#include "Keyring.h"

#include <QCoreApplication>

#include <exception>

namespace {

int runCommand(const contactdb::Arguments& arguments) {
    using Command = contactdb::Arguments::Command;
    switch (arguments.command) {
    case Command::Create:
        return contactdb::createCommand(arguments.sampleCount);
    case Command::Passwd:
        return contactdb::passwdCommand();
    case Command::Info:
        return contactdb::infoCommand(arguments.list);
    case Command::Import:
        return contactdb::importCommand(arguments.exchange);
    case Command::Export:
        return contactdb::exportCommand(arguments.exchange);
    case Command::Sync:
        return contactdb::syncCommand(arguments.exchange);
    case Command::Upcoming:
        return contactdb::upcomingCommand(arguments.exchange);
    case Command::Version:
        contactdb::printOut(QStringLiteral("contactdb %1\n").arg(QLatin1String(appinfo::kVersion)));
        return contactdb::kExitOk;
    case Command::Help:
        break;
    }
    contactdb::printOut(contactdb::usageText());
    return contactdb::kExitOk;
}

// Errors of the store may already name this program as their component.
QString failureText(const char* what) {
    const QString message = QString::fromUtf8(what);
    const QString prefix = QStringLiteral("contactdb: ");
    return (message.startsWith(prefix) ? message : prefix + message) + '\n';
}

} // namespace

int main(int argc, char* argv[]) {
    store::forbidCoreDumps();
    QCoreApplication app(argc, argv);
    store::keyring::setWaitObserver([](bool waiting) {
        if (waiting)
            contactdb::printErr(QStringLiteral("contactdb: waiting for the desktop keyring to be "
                                               "unlocked: answer its prompt\n"));
    });
    try {
        return runCommand(contactdb::parseArguments(app.arguments().mid(1)));
    } catch (const contactdb::UsageError& error) {
        contactdb::printErr(QStringLiteral("contactdb: %1\n\n%2")
                                .arg(QString::fromUtf8(error.what()), contactdb::usageText()));
        return contactdb::kExitUsage;
    } catch (const std::exception& error) {
        contactdb::printErr(failureText(error.what()));
        return contactdb::kExitFailed;
    }
}
