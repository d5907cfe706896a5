// Runs the current test once more, alone, in a new process of this test
// program: for a check of what the process has loaded, which an earlier
// test of the same program may have loaded already. True in that new
// process, where the test goes on; in the first one the new process's
// outcome is the test's and the result is false.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

// Runs the current test alone in the given test program (this one or a
// copy), with the mark set in its environment; that run's outcome is the
// test's.
inline void RunTestAgainIn(const std::string& program, const char* mark)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = std::string(mark) + "=1 '" + program + "' --gtest_filter='" +
                                test->test_suite_name() + "." + test->name() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot start " << command;
        return;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
}

inline bool InFreshProcess()
{
    constexpr char kMark[] = "MELODARA_FRESH_PROCESS";
    if (std::getenv(kMark))
        return true;
    RunTestAgainIn(std::filesystem::read_symlink("/proc/self/exe").string(), kMark);
    return false;
}

// Opens a test of what the process maps: skipped under a sanitizer (the
// unoptimised modules link FFmpeg, whose libraries then stay mapped), run
// once more in a fresh process, and ended in the first one.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define CHECK_MAPS_IN_FRESH_PROCESS() \
    GTEST_SKIP() << "built with a sanitizer, the unoptimised modules link FFmpeg and its libraries stay mapped"
#else
#define CHECK_MAPS_IN_FRESH_PROCESS() \
    if (!InFreshProcess())            \
    return
#endif
