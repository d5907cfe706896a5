// Time from starting a program to its main window being mapped, for
// melodara and for K3b (a disc-burning program of the desktop, installed
// for this benchmark only: apt-get install k3b). Run under an X server
// (xvfb-run -a build/bench/startup [runs]); needs xdotool. Each program
// starts with fresh settings folders; prints the medians and, last,
// "ratio <ours/K3b>".
#include "platform/win/Profile.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string FreshHome()
{
    char folder[] = "/tmp/melodara-startup-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    return folder;
}

// Milliseconds until a visible window named title shows; -1 on failure.
double TimeToWindow(const std::vector<std::string>& command, const std::string& title)
{
    const std::string home = FreshHome();
    if (home.empty())
        return -1;
    // Not a first run: no question about updates stands before the window.
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    SetProfileRoot("Varnholt Media", "Melodara Audio Studio");
    WriteProfileInt("Settings", "FirstTimeRun", 0);
    const auto start = Clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (pid < 0)
        return -1;
    // Bounded: xdotool gives up with the timeout. A window that goes while
    // xdotool looks at it (a splash screen) ends that search with an X
    // error, so it searches again until the time is up.
    const std::string wait = "timeout 60 xdotool search --sync --onlyvisible --name '" + title + "' >/dev/null 2>&1";
    bool found = false;
    while (!found && Clock::now() - start < std::chrono::seconds(60))
        found = std::system(wait.c_str()) == 0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::system(("rm -rf '" + home + "'").c_str());
    return found ? ms : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double Measure(const char* name, const std::vector<std::string>& command, const std::string& title, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double ms = TimeToWindow(command, title);
        if (ms < 0) {
            std::printf("%s: no window within 60 s\n", name);
            return -1;
        }
        times.push_back(ms);
    }
    double median = Median(times);
    std::printf("%s: %.0f ms to the main window (median of %d)\n", name, median, runs);
    return median;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup: needs an X server (run under xvfb-run -a)\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 5;
    const double ours = Measure("melodara", {MELODARA_EXE}, "Melodara Audio Studio", runs);
    if (std::system("command -v k3b >/dev/null") != 0) {
        std::fprintf(stderr, "startup: k3b is not installed (apt-get install k3b)\n");
        return 1;
    }
    const double theirs = Measure("k3b", {"k3b"}, "K3b", runs);
    if (ours <= 0 || theirs <= 0)
        return 1;
    std::printf("ratio %.2f\n", ours / theirs);
    return 0;
}
