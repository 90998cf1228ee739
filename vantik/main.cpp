#include "UStartup.h"

#include "CoreDumps.h"
#include "DesktopIdentity.h"
#include "InfoOptions.h"
#include "KeyringWaitNotice.h"

#include "AppInfo.h"
#include "Clock.h"

#include <QApplication>

namespace {

constexpr widgets::ProgramInfo kVantik{
    "vantik", "The address book's start-up checker, started by the desktop session at login: it\n"
              "scans 4rd.mdb in the current folder once, raises an alert for every birthday and\n"
              "event due today, tomorrow or the day after tomorrow, and closes itself.\n"
              "\n"
              "  --at-login  as the autostart entry starts it: without 4rd.mdb, end at once,\n"
              "              quietly, with exit code 0\n"
              "  --help      print this text and exit\n"
              "  --version   print the version and exit\n"
              "\n"
              "Other arguments go to Qt (for example -platform). See vantik(1).\n"};

} // namespace

int main(int argc, char* argv[]) {
    store::forbidCoreDumps();
    if (const std::optional<int> exitCode = widgets::answerInfoOption(argc, argv, kVantik))
        return *exitCode;
    QApplication application(argc, argv);
    widgets::KeyringWaitNotice::install();
    widgets::setDesktopIdentity(QString::fromLatin1(appinfo::kVantikDesktopId));
    const bool atLogin =
        QCoreApplication::arguments().contains(QLatin1String(vantik::kAtLoginOption));
    return vantik::run(store::Clock::system(),
                       atLogin ? vantik::StartMode::AtLogin : vantik::StartMode::ByHand);
}
