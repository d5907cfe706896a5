// The bound on a signal's end: a program whose cancelled jobs never come
// to rest ends at the deadline, says why and fails; one that ended in time
// is left alone. Each case runs in a child process of its own.
#include "vrx/VRXEndingDeadline.h"
#include "vrx/VRXWinAppBase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr const char* kSaid = "the cancelled jobs did not come to rest in time";

// A UI thread stuck where no close can reach it (a read blocked on a drive).
[[noreturn]] void BlockedForGood()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST(EndingDeadline, EndsAProgramStuckPastItAndSaysWhy)
{
    EXPECT_EXIT(
        {
            CVRXEndingDeadline deadline;
            deadline.Start(100);
            BlockedForGood();
        },
        ::testing::ExitedWithCode(1), kSaid);
}

TEST(EndingDeadline, ACancelInTimeLeavesTheProgramAlone)
{
    EXPECT_EXIT(
        {
            CVRXEndingDeadline deadline;
            deadline.Start(100);
            deadline.Cancel();
            deadline.Start(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A job that never comes to rest holds the close of a signal's end; the
// deadline ends the program all the same.
class JobThatNeverRests : public CVRXWinAppBase {
public:
    BOOL RefusesToClose() const override { return TRUE; }
};

TEST(EndingDeadline, ASignalsEndIsBoundedWhenAJobNeverComesToRest)
{
    EXPECT_EXIT(
        {
            JobThatNeverRests app;
            app.Terminate();
            // Ended here, the program outlived three deadlines.
            for (int round = 0; round < 300; ++round) {
                app.OnIdle(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), kSaid);
}

} // namespace
