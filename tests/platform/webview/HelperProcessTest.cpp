// The browser process as the program starts and ends it: a missing helper
// is named in the reason, and a process that does not end on its own when
// the socket closes is killed and reaped, no zombie left.
#include "platform/webview/HelperProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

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

TEST(HelperProcess, AProcessDeafToTheSocketIsKilledAndReaped)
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
    EXPECT_FALSE(helper.Running());
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}
