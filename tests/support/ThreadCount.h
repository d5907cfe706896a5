// The threads the process runs now (the entries of /proc/self/task): a
// worker that is joined at its stop leaves the count as it was before its
// start; one left running, or detached while still running, does not.
#pragma once

#include <filesystem>
#include <iterator>

inline long ThreadCount()
{
    return static_cast<long>(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}
