#pragma once

#include <functional>
#include <optional>

namespace widgets {

// What a desktop program tells about itself.
struct ProgramInfo {
    const char* name;         // the program file's name
    const char* desktopId;    // its desktop entry's name (setDesktopIdentity)
    const char* description;  // the lines of --help between the usage line and the options
    const char* options = ""; // the program's own option lines, before --help and --version
    int optionWidth = 9;      // the options' column, as wide as the longest option
};

// Answers --help (-h) and --version before the QApplication exists, so that they need no display
// and open no database: the text goes to standard output and the result is the exit code 0.
// Without those options the result is empty and every argument is left to Qt, as before.
std::optional<int> answerInfoOption(int argc, char* argv[], const ProgramInfo& program);

// The whole main of a desktop program: core dumps forbidden first, answerInfoOption, and
// otherwise the QApplication tied to the program's desktop entry, with the keyring wait notice,
// then `start`, whose result is the exit code.
int runDesktopProgram(int argc, char* argv[], const ProgramInfo& program,
                      const std::function<int()>& start);

} // namespace widgets
