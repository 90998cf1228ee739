#include "UStartup.h"

#include "CoreDumps.h"
#include "DesktopIdentity.h"
#include "InfoOptions.h"
#include "KeyringWaitNotice.h"

#include "AppInfo.h"

#include <QApplication>

namespace {

constexpr widgets::ProgramInfo kTrelvo{
    "trelvo", "The address book: contact list, details panel, contact editor, loans and filters.\n"
              "It opens 4rd.mdb in the current folder with the DatabasePassword setting (the\n"
              "environment variable, then the desktop keyring, then the built-in default) and\n"
              "warns about birthdays and events due today, tomorrow or the day after tomorrow.\n"
              "\n"
              "  --help     print this text and exit\n"
              "  --version  print the version and exit\n"
              "\n"
              "Other arguments go to Qt (for example -platform). See trelvo(1).\n"};

} // namespace

int main(int argc, char* argv[]) {
    store::forbidCoreDumps();
    if (const std::optional<int> exitCode = widgets::answerInfoOption(argc, argv, kTrelvo))
        return *exitCode;
    QApplication application(argc, argv);
    widgets::KeyringWaitNotice::install();
    widgets::setDesktopIdentity(QString::fromLatin1(appinfo::kTrelvoDesktopId));
    return trelvo::run();
}
