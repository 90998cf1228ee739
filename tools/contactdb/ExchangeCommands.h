#pragma once

#include "ExchangeArguments.h"

namespace contactdb {

// The commands that move contacts in and out of 4rd.mdb in the current folder; like the others
// they throw std::exception on failure and return the exit code otherwise.
int importCommand(const ExchangeOptions& options);
int exportCommand(const ExchangeOptions& options);
int upcomingCommand(const ExchangeOptions& options);
int syncCommand(const ExchangeOptions& options);

} // namespace contactdb
