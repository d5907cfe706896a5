/*
 * Starts a command in a throwaway home folder, measures its process group through /proc, and ends
 * it on destruction. The constructor prepares the folder and profile before it forks. Usage, Pages
 * and Describe share one walk, VisitGroup, which finds members by their process group number, so
 * helpers count as long as they stay in the group.
 */
#include "StartedProgram.h"

#include "platform/win/Profile.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A field of /proc/PID/stat (1: the pid), after the command in parentheses.
long StatField(const std::string& pid, int field)
{
    const std::string text = ProcessFile(pid, "stat");
    // The command may itself hold spaces and parentheses, so the last ')' ends it; two characters
    // on, the text begins with field 3.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string value;
    for (int i = 3; i <= field && rest >> value; ++i) {
    }
    return std::atol(value.c_str());
}

long RssKiB(const std::string& pid)
{
    return ProcessKiB(pid, "status", "VmRSS:");
}

// The group is set before the exec so that helpers inherit it. When execvp fails, _exit ends the
// child with 127 without running the parent's exit handlers.
[[noreturn]] void RunInChild(const std::vector<std::string>& command, const std::string& home)
{
    ::setpgid(0, 0);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

} // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& command, const std::function<void()>& settle)
{
    char folder[] = "/tmp/melodara-startup-XXXXXX";
    if (!::mkdtemp(folder))
        return;
    // XDG_CONFIG_HOME is set in the parent and inherited by the child; RunInChild sets only the
    // other folders.
    m_home = folder;
    ::setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
    SetProfileRoot("Varnholt Media", "Melodara Audio Studio");
    WriteProfileInt("Settings", "FirstTimeRun", 0);
    if (settle)
        settle();
    // Nothing printed so far may leave through the child's streams too.
    std::fflush(nullptr);
    m_pid = ::fork();
    if (m_pid == 0)
        RunInChild(command, m_home);
}

StartedProgram::~StartedProgram()
{
    // A negative pid signals the whole group; without this test, the -1 of a failed start would
    // become process 1.
    if (m_pid > 0) {
        ::kill(-m_pid, SIGTERM);
        // The wait ends once the program itself has gone; the SIGKILL after it reaches helpers
        // that outlived it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
    }
    std::error_code ec;
    if (!m_home.empty())
        std::filesystem::remove_all(m_home, ec);
}

bool StartedProgram::Running() const
{
    // Zero means still running. The call that finds the program ended also reaps it, and later
    // ones get -1, so the answer stays false.
    return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0;
}

template <class Visit>
void StartedProgram::VisitGroup(const Visit& visit) const
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (std::isdigit(static_cast<unsigned char>(pid[0])) && StatField(pid, 5) == m_pid)
            visit(pid);
    }
}

GroupUsage StartedProgram::Usage() const
{
    GroupUsage usage;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    VisitGroup([&](const std::string& pid) {
        usage.rssKiB += RssKiB(pid);
        // Fields 14 and 15 are user and system time in clock ticks: at 100 a second, 250 ticks
        // make 2.5 s.
        usage.cpuSeconds += double(StatField(pid, 14) + StatField(pid, 15)) / tick;
    });
    return usage;
}

ResidentPages StartedProgram::Pages() const
{
    ResidentPages pages;
    VisitGroup([&](const std::string& pid) { pages.Add(pid); });
    return pages;
}

std::string StartedProgram::Describe() const
{
    std::string lines;
    VisitGroup([&](const std::string& pid) {
        std::string name = ProcessFile(pid, "comm");
        name = name.substr(0, name.find('\n'));
        char line[160];
        std::snprintf(line, sizeof line, "  process %s (%s): %.1f MiB\n", name.c_str(), pid.c_str(),
                      RssKiB(pid) / 1024.0);
        lines += line;
    });
    return lines;
}
