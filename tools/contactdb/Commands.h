#pragma once

namespace contactdb {

// The commands work on 4rd.mdb in the current folder with the DatabasePassword setting. They
// throw std::exception on failure and return the exit code otherwise (see ExitCode.h).
int createCommand(int sampleCount);
int passwdCommand();
int infoCommand(bool listRows);

} // namespace contactdb
