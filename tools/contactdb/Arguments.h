#pragma once

#include "ExchangeArguments.h"

#include <QStringList>

#include <stdexcept>

namespace contactdb {

// Bad command-line arguments: the message says what is wrong; the caller adds the usage text.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Arguments {
    enum class Command { Help, Version, Create, Passwd, Info, Import, Export, Upcoming, Sync };

    Command command = Command::Help;
    int sampleCount = 0; // create --sample N
    bool list = false;   // info --list
    ExchangeOptions exchange = {};
};

// Parses the arguments after the program name; throws UsageError.
Arguments parseArguments(const QStringList& arguments);

QString usageText();

} // namespace contactdb
