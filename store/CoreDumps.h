#pragma once

namespace store {

// Keeps the file's key and password out of core dumps: the process becomes non-dumpable (no core
// file, no debugger of the same user attaching, no reading of its memory through /proc) and its
// core file size limit is 0, soft and hard, so that no child started later raises it again.
// Called first in every program's main(), before anything holds a secret.
void forbidCoreDumps();

} // namespace store
