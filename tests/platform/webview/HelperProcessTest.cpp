// The browser process as the program starts and ends it: a missing helper
// is named in the reason, the end does not wait for the process, and one
// that does not end on its own when the socket closes is killed and
// reaped, as is one killed from outside: no zombie left.
#include "platform/webview/HelperProcess.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using ui::HelperProcess;

TEST(HelperProcess, AMissingHelperIsNamedInTheReason)
{
    HelperProcess helper;
    std::string why;
    EXPECT_FALSE(helper.Start("/nonexistent/melodara-webview", 1, &why));
    EXPECT_NE(why.find("falta el programa /nonexistent/melodara-webview"), std::string::npos) << why;
    EXPECT_EQ(helper.Socket(), -1);
}

TEST(HelperProcess, TheProgramLooksBesideItsOwnFile)
{
    EXPECT_EQ(std::filesystem::path(HelperProcess::ProgramHelper()),
              std::filesystem::read_symlink("/proc/self/exe").parent_path() / ui::kWebViewHelperFile);
}

namespace {

// Runs GLib's loop, as the toolkit's does, until the process is gone and
// reaped (a zombie still takes signals), at most 10 s.
bool ReapedWhileTheLoopRuns(pid_t pid)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (::kill(pid, 0) == -1 && errno == ESRCH)
            return true;
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

// The end does not wait for the process: one deaf to the socket is killed
// later by the loop, and reaped.
TEST(HelperProcess, AProcessDeafToTheSocketIsKilledAndReapedWithoutWaiting)
{
    HelperProcess helper;
    std::string why;
    // sleep takes the socket's number and the window as seconds to sleep.
    ASSERT_TRUE(helper.Start("/bin/sleep", 600, &why)) << why;
    const pid_t pid = helper.Pid();
    ASSERT_GT(pid, 0);
    EXPECT_GE(helper.Socket(), 0);
    EXPECT_TRUE(helper.Running());
    helper.End();
    // Deaf to the socket, the process lives on when End returns: End left
    // it to the loop rather than waiting for its end.
    EXPECT_EQ(::kill(pid, 0), 0) << "End waited for the process";
    EXPECT_FALSE(helper.Running());
    EXPECT_TRUE(ReapedWhileTheLoopRuns(pid));
}

// A process killed from outside is reaped while its object still holds it.
TEST(HelperProcess, AProcessKilledFromOutsideLeavesNoZombie)
{
    HelperProcess helper;
    std::string why;
    ASSERT_TRUE(helper.Start("/bin/sleep", 600, &why)) << why;
    const pid_t pid = helper.Pid();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(ReapedWhileTheLoopRuns(pid));
    EXPECT_FALSE(helper.Running());
}
