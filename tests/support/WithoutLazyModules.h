// Runs the current test once more, alone, in a copy of this test program in
// a folder of its own: its program folder then holds none of the modules
// that code loads at its first use (com::LazyModule), as an installation
// that lost one. True in that copy, where the test goes on; in the first
// process the copy's outcome is the test's and the result is false.
#pragma once

#include "support/FreshProcess.h"
#include "support/TempDir.h"

inline bool InProgramCopyWithoutModules()
{
    constexpr char kMark[] = "MELODARA_WITHOUT_MODULES";
    if (std::getenv(kMark))
        return true;
    TempDir folder;
    const std::string copy = folder.file("tests");
    std::filesystem::copy_file("/proc/self/exe", copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    RunTestAgainIn(copy, kMark);
    return false;
}
