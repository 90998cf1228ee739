#include "UStartup.h"

#include "InfoOptions.h"

#include "AppInfo.h"
#include "Clock.h"

#include <QCoreApplication>

namespace {

constexpr widgets::ProgramInfo kVantik{
    "vantik", appinfo::kVantikDesktopId,
    "The address book's start-up checker, started by the desktop session at login: it\n"
    "scans 4rd.mdb in the current folder once, raises an alert for every birthday and\n"
    "event due today, tomorrow or the day after tomorrow, and closes itself.\n",
    "  --at-login  as the autostart entry starts it: without 4rd.mdb, end at once,\n"
    "              quietly, with exit code 0\n",
    10};

int start() {
    const bool atLogin =
        QCoreApplication::arguments().contains(QLatin1String(vantik::kAtLoginOption));
    return vantik::run(store::Clock::system(),
                       atLogin ? vantik::StartMode::AtLogin : vantik::StartMode::ByHand);
}

} // namespace

int main(int argc, char* argv[]) {
    return widgets::runDesktopProgram(argc, argv, kVantik, start);
}
