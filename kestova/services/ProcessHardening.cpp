/*
 * Sets the core-file limit to zero and marks the process not dumpable, reporting whether both
 * calls succeeded.
 */
#include "kestova/services/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace kestova {

bool disableCoreDumps()
{
    const rlimit none{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return noCore && notDumpable;
}

} // namespace kestova
