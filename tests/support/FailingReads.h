// A damaged disk under a test: the current test runs again in a process of
// its own, whose reads of the files whose paths start with
// "<folder>/src/damaged" fail with EIO from a byte on (the end-to-end
// tests' preloaded reads, SlowReads.cpp).
#pragma once

#include "support/FreshProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// True in the process whose reads fail, with the folder set; false in the
// first one, where that run's outcome becomes the test's.
inline bool WithReadsFailingAfter(const char* bytes, std::string& folder) {
    constexpr char kMark[] = "MELODARA_FAILING_READS";
    if (std::getenv(kMark)) {
        folder = std::getenv("MELODARA_FAILING_READS_DIR");
        return true;
    }
    TempDir dir;
    const ScopedEnvironment where("MELODARA_FAILING_READS_DIR", dir.path());
    const ScopedEnvironment below("SLOW_READS_BELOW", dir.file("src/damaged"));
    const ScopedEnvironment failAfter("SLOW_READS_FAIL_AFTER", bytes);
    const ScopedEnvironment preload("LD_PRELOAD", SLOW_READS_PATH);
    RunTestAgainIn(std::filesystem::read_symlink("/proc/self/exe").string(), kMark);
    return false;
}
