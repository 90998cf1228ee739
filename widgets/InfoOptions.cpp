#include "InfoOptions.h"

#include "CoreDumps.h"
#include "DesktopIdentity.h"
#include "KeyringWaitNotice.h"

#include "AppInfo.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace widgets {

namespace {

bool isOption(const char* argument, const char* option) {
    return std::strcmp(argument, option) == 0;
}

void printHelp(const ProgramInfo& program) {
    std::printf("Usage: %s [--help | --version]\n"
                "%s\n"
                "%s"
                "  %-*s  print this text and exit\n"
                "  %-*s  print the version and exit\n"
                "\n"
                "Other arguments go to Qt (for example -platform). See %s(1).\n",
                program.name, program.description, program.options, program.optionWidth, "--help",
                program.optionWidth, "--version", program.name);
}

} // namespace

std::optional<int> answerInfoOption(int argc, char* argv[], const ProgramInfo& program) {
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "--version")) {
            std::printf("%s %s\n", program.name, appinfo::kVersion);
            return 0;
        }
        if (isOption(argv[i], "--help") || isOption(argv[i], "-h")) {
            printHelp(program);
            return 0;
        }
    }
    return std::nullopt;
}

int runDesktopProgram(int argc, char* argv[], const ProgramInfo& program,
                      const std::function<int()>& start) {
    store::forbidCoreDumps();
    if (const std::optional<int> exitCode = answerInfoOption(argc, argv, program))
        return *exitCode;
    QApplication application(argc, argv);
    KeyringWaitNotice::install();
    setDesktopIdentity(QString::fromLatin1(program.desktopId));
    return start();
}

} // namespace widgets
