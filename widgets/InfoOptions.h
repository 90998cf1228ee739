#pragma once

#include <optional>

namespace widgets {

// What --help and --version of a desktop program print.
struct ProgramInfo {
    const char* name;     // the program file's name
    const char* helpText; // the lines after the usage line
};

// Answers --help (-h) and --version before the QApplication exists, so that they need no display
// and open no database: the text goes to standard output and the result is the exit code 0.
// Without those options the result is empty and every argument is left to Qt, as before.
std::optional<int> answerInfoOption(int argc, char* argv[], const ProgramInfo& program);

} // namespace widgets
