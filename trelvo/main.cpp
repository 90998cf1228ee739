#include "UStartup.h"

#include "InfoOptions.h"

#include "AppInfo.h"

namespace {

constexpr widgets::ProgramInfo kTrelvo{
    "trelvo", appinfo::kTrelvoDesktopId,
    "The address book: contact list, details panel, contact editor, loans and filters.\n"
    "It opens 4rd.mdb in the current folder with the DatabasePassword setting (the\n"
    "environment variable, then the desktop keyring, then the built-in default) and\n"
    "warns about birthdays and events due today, tomorrow or the day after tomorrow.\n"};

} // namespace

int main(int argc, char* argv[]) {
    return widgets::runDesktopProgram(
        argc, argv, kTrelvo, [] { return trelvo::run(); });
}
