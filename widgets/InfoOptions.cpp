#include "InfoOptions.h"

#include "AppInfo.h"

#include <cstdio>
#include <cstring>

namespace widgets {

namespace {

bool isOption(const char* argument, const char* option) {
    return std::strcmp(argument, option) == 0;
}

} // namespace

std::optional<int> answerInfoOption(int argc, char* argv[], const ProgramInfo& program) {
    for (int i = 1; i < argc; ++i) {
        if (isOption(argv[i], "--version")) {
            std::printf("%s %s\n", program.name, appinfo::kVersion);
            return 0;
        }
        if (isOption(argv[i], "--help") || isOption(argv[i], "-h")) {
            std::printf("Usage: %s [--help | --version]\n%s", program.name, program.helpText);
            return 0;
        }
    }
    return std::nullopt;
}

} // namespace widgets
