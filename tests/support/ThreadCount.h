// The threads the process runs now (the entries of /proc/self/task): a
// worker that is joined at its stop leaves the count as it was before its
// start; one left running does not.
#pragma once

#include "support/WaitUntil.h"

#include <filesystem>
#include <iterator>

inline long ThreadCount()
{
    return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

// Whether the count comes back to `count` within the bound: a joined
// thread's entry can outlive the join for a moment on a busy machine, so a
// count read at once after a join may still hold it.
inline bool ThreadCountReturnsTo(long count)
{
    return WaitUntil([count] { return ThreadCount() == count; });
}
