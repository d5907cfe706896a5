// Real processes of the program, started with private settings and
// runtime folders: the fixture of the tests that start build/app/melodara.
#pragma once

#include "platform/win/Profile.h"
#include "platform/win/Sync.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Standard output and error go to the files when they are named; the
// process works in the folder given, without a display when asked.
struct How {
    std::string errorFile;
    std::string folder;
    bool noDisplay = false;
    std::string outputFile;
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
            if (!how.outputFile.empty())
                ::freopen(how.outputFile.c_str(), "w", stdout);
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
