#pragma once

namespace contactdb {

enum ExitCode {
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    // passwd: the file is re-keyed, but the new password is not in the keyring.
    kExitPasswordNotStored = 3,
};

} // namespace contactdb
