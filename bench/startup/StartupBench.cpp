// Time from starting a program to its main window being mapped, and the
// program's memory (resident set) at that moment, for melodara and for K3b
// (a disc-burning program of the desktop, installed for this benchmark
// only: apt-get install k3b). Run under an X server (xvfb-run -a
// build/bench/startup [runs]). Each start has fresh settings folders; the
// main window is told from a splash by its title and size. Prints both
// sides' medians and, last, "ratio <ours/K3b start time>"; exits with 1
// when a side shows no main window and with 2 when the median memory at the
// window misses its goal (at most 0.6 of K3b's).
#include "MappedWindow.h"

#include "platform/win/Profile.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindowWait = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(5);

struct Side {
    const char* name;
    std::vector<std::string> command;
    WindowWanted window;
};

struct Sample {
    double ms = -1;
    long rssKiB = 0;
    double cpuSeconds = 0;
};

// A field of /proc/PID/stat (1: the pid), after the command in parentheses.
long StatField(const std::string& pid, int field)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    std::ifstream in("/proc/" + pid + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// The resident memory and the CPU time (user and system) so far of every
// process of the group the start began: the program and the helpers it
// started.
void MeasureGroup(pid_t group, Sample& sample)
{
    const double tick = double(::sysconf(_SC_CLK_TCK));
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (!std::isdigit(static_cast<unsigned char>(pid[0])) || StatField(pid, 5) != group)
            continue;
        sample.rssKiB += RssKiB(pid);
        sample.cpuSeconds += double(StatField(pid, 14) + StatField(pid, 15)) / tick;
    }
}

// A start with fresh settings in the folder home; the program asks nothing
// of a first start before its window.
pid_t Start(const Side& side, const std::string& home)
{
    const std::string config = home + "/config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    SetProfileRoot("Varnholt Media", "Melodara Audio Studio");
    WriteProfileInt("Settings", "FirstTimeRun", 0);
    // Nothing printed so far may leave through the child's streams too.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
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
    for (const std::string& arg : side.command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Ends the whole group; what has not gone after a while is killed.
void Stop(pid_t group)
{
    ::kill(-group, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(group, &status, WNOHANG) == 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(-group, SIGKILL);
    ::waitpid(group, &status, 0);
}

Sample Run(const Side& side, MappedWindow& screen)
{
    char folder[] = "/tmp/melodara-startup-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const auto start = Clock::now();
    const pid_t pid = Start(side, folder);
    Sample sample;
    if (pid > 0) {
        while (Clock::now() - start < kWindowWait && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            if (screen.Shown(side.window)) {
                sample.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                MeasureGroup(pid, sample);
                break;
            }
            std::this_thread::sleep_for(kPoll);
        }
        if (sample.ms < 0)
            std::fprintf(stderr, "startup: %s showed no \"%s\" of %dx%d or more; windows shown:\n%s", side.name,
                         side.window.title.c_str(), side.window.minWidth, side.window.minHeight,
                         screen.Describe().c_str());
        Stop(pid);
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return sample;
}

template <class T>
T Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The medians of the runs; ms < 0 when a run failed.
Sample Measure(const Side& side, int runs, MappedWindow& screen)
{
    std::vector<double> times, cpu;
    std::vector<long> memory;
    for (int i = 0; i < runs; ++i) {
        Sample sample = Run(side, screen);
        if (sample.ms < 0)
            return sample;
        times.push_back(sample.ms);
        memory.push_back(sample.rssKiB);
        cpu.push_back(sample.cpuSeconds);
    }
    Sample median{Median(times), Median(memory), Median(cpu)};
    std::printf("%s: %.0f ms to the main window, %.2f s CPU and %.1f MB resident at its map (medians of %d)\n",
                side.name, median.ms, median.cpuSeconds, median.rssKiB / 1024.0, runs);
    return median;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup: needs an X server (run under xvfb-run -a)\n");
        return 1;
    }
    if (std::system("command -v k3b >/dev/null") != 0) {
        std::fprintf(stderr, "startup: k3b is not installed (apt-get install k3b)\n");
        return 1;
    }
    MappedWindow screen;
    if (!screen.Connected()) {
        std::fprintf(stderr, "startup: cannot open the X display\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 5;
    const Side ours{"melodara", {MELODARA_EXE}, {"Melodara Audio Studio", 800, 600}};
    // K3b maps a splash titled "K3b" first; its main window's title has the
    // application's name after a dash (in the C locale the bench starts it in).
    const Side theirs{"k3b", {"k3b"}, {"K3b - The CD and DVD Kreator \u2014 K3b", 400, 300}};
    const Sample our = Measure(ours, runs, screen);
    const Sample their = Measure(theirs, runs, screen);
    if (our.ms < 0 || their.ms < 0)
        return 1;
    // The goal: the program's memory at its window at most 0.6 of K3b's.
    constexpr double kMemoryGoal = 0.6;
    const double memory = double(our.rssKiB) / double(std::max(their.rssKiB, 1L));
    std::printf("memory ratio %.2f (goal <= %.1f, %s), CPU ratio %.2f\n", memory, kMemoryGoal,
                memory <= kMemoryGoal ? "met" : "missed", our.cpuSeconds / std::max(their.cpuSeconds, 0.01));
    std::printf("ratio %.2f\n", our.ms / their.ms);
    return memory <= kMemoryGoal ? 0 : 2;
}
