#include "CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace store {

// Neither call can fail for a process lowering its own settings; there is nothing else to do.
void forbidCoreDumps() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

} // namespace store
