// Two real processes of the program: the second start hands its command
// line to the first and ends.
#include "platform/win/NamedMutex.h"
#include "platform/win/Profile.h"
#include "platform/win/Sync.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Standard error goes to the file when one is named; the process works in
// the folder given, without a display when asked.
struct How {
    std::string errorFile;
    std::string folder;
    bool noDisplay = false;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a display";
        for (const char* sub : {"config", "state", "runtime", "machine"})
            ::mkdir(m_dir.file(sub).c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", m_dir.file("state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", m_dir.file("runtime").c_str(), 1);
        ::setenv("MELODARA_MACHINE_DIR", m_dir.file("machine").c_str(), 1);
        SetProfileRoot("Varnholt Media", "Melodara Audio Studio");
        WriteProfileInt("Trace", "TraceMode", 3);
        WriteProfileInt("Trace", "TraceFlag", 1);
        WriteProfileString("Trace", "TraceFileName", TracePath().c_str());
        // Not a first run: no question about updates holds up the start.
        WriteProfileInt("Settings", "FirstTimeRun", 0);
    }

    void TearDown() override
    {
        for (pid_t pid : m_running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string TracePath() const { return m_dir.file("trace.txt"); }
    std::string Trace() const { return ReadWholeFile(TracePath()); }

    pid_t Start(const std::vector<std::string>& args, const How& how = How())
    {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (!how.errorFile.empty())
                ::freopen(how.errorFile.c_str(), "w", stderr);
            if (!how.folder.empty() && ::chdir(how.folder.c_str()) != 0)
                ::_exit(126);
            if (how.noDisplay)
                ::unsetenv("DISPLAY");
            std::vector<char*> argv{const_cast<char*>(MELODARA_EXE)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(MELODARA_EXE, argv.data());
            ::_exit(127);
        }
        m_running.push_back(pid);
        return pid;
    }

    // The exit status, or -1 when the process still runs after the time
    // (generous: a loaded machine starts the toolkit slowly).
    int WaitExit(pid_t pid, DWORD ms)
    {
        for (DWORD waited = 0; waited <= ms; waited += 20) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(m_running, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            }
            Sleep(20);
        }
        return -1;
    }

    bool WaitForTrace(const std::string& text, DWORD ms = 30000)
    {
        for (DWORD waited = 0; waited <= ms; waited += 50) {
            if (Trace().find(text) != std::string::npos)
                return true;
            Sleep(50);
        }
        return false;
    }

    TempDir m_dir;
    std::vector<pid_t> m_running;
};

} // namespace

TEST_F(Program, SecondStartHandsOverAndCloseEndsTheFirst)
{
    pid_t first = Start({});
    ASSERT_TRUE(WaitForTrace("main window shown")) << Trace();

    // A file named relative to the second start's folder arrives whole;
    // a name that is no file goes over as it is.
    ::mkdir(m_dir.file("lists").c_str(), 0700);
    { std::ofstream(m_dir.file("lists/Closet.pls")) << "[playlist]\n"; }
    How inLists;
    inLists.folder = m_dir.file("lists");
    pid_t second = Start({"Closet.pls"}, inLists);
    EXPECT_EQ(WaitExit(second, 15000), 0);
    EXPECT_TRUE(WaitForTrace("CAurivoApp::OpenForwardedFile(" + m_dir.file("lists/Closet.pls") + ")")) << Trace();
    pid_t fourth = Start({"Nowhere.pls"});
    EXPECT_EQ(WaitExit(fourth, 15000), 0);
    EXPECT_TRUE(WaitForTrace("CAurivoApp::OpenForwardedFile(Nowhere.pls)")) << Trace();

    pid_t third = Start({"CLOSE"});
    EXPECT_EQ(WaitExit(third, 15000), 0);
    EXPECT_EQ(WaitExit(first, 15000), 0);
}

TEST_F(Program, FirstStartWithCloseEndsWithoutWindow)
{
    pid_t only = Start({"Close"});
    EXPECT_EQ(WaitExit(only, 15000), 0);
    EXPECT_EQ(Trace().find("main window shown"), std::string::npos);
}

TEST_F(Program, WithoutADisplayItSaysSoAndFails)
{
    std::string errors = m_dir.file("stderr.txt");
    How headless;
    headless.errorFile = errors;
    headless.noDisplay = true;
    pid_t only = Start({}, headless);
    EXPECT_EQ(WaitExit(only, 15000), 1);
    EXPECT_NE(ReadWholeFile(errors).find("cannot open the display"), std::string::npos) << ReadWholeFile(errors);
}

TEST_F(Program, FailedHandOverIsReportedWithAFailingExit)
{
    // The instance lock is held, but nobody listens for the hand-over.
    std::string name = std::string(MELODARA_EXE).substr(std::string(MELODARA_EXE).find_last_of('/') + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    CNamedMutex running;
    ASSERT_TRUE(running.Create(name + " is running"));
    ASSERT_EQ(running.Wait(0), WAIT_OBJECT_0);

    std::string errors = m_dir.file("stderr.txt");
    How logged;
    logged.errorFile = errors;
    pid_t second = Start({"some.pls"}, logged);
    EXPECT_EQ(WaitExit(second, 30000), 1);
    EXPECT_NE(ReadWholeFile(errors).find("did not take the command line"), std::string::npos) << ReadWholeFile(errors);
    running.Release();
}

TEST_F(Program, StartUpSearchesTheDrivesOfTheDriveList)
{
    std::string writer = m_dir.file("writer.bin");
    ::setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + writer).c_str(), 1);
    pid_t first = Start({});
    ::unsetenv("MELODARA_IMAGE_DRIVES");
    EXPECT_TRUE(WaitForTrace("Found device '(" + writer + ") Melodara Image Writer' FW:'1.0'")) << Trace();
    pid_t closer = Start({"close"});
    EXPECT_EQ(WaitExit(closer, 15000), 0);
    EXPECT_EQ(WaitExit(first, 15000), 0);
}
