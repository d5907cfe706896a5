// Whole processes measured as a user runs them: the wall time, the CPU time
// (user and system, of the process and everything it waited for) and the
// page faults, for a shell command. A benchmark runs its own side as a
// second process of its own binary (SelfCommand), so that both sides pay
// their start, their libraries and their exit alike.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

struct ProcessCost {
    double wall = 0;
    double cpu = 0;
    long faults = 0;
    bool ok = false;
};

// The text in single quotes for the shell.
inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline double CpuSeconds(const rusage& usage)
{
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the command through the shell, its output dropped; ok when it exited with 0.
inline ProcessCost CostOf(const std::string& command)
{
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    auto start = std::chrono::steady_clock::now();
    int status = std::system(("(" + command + ") >/dev/null 2>&1").c_str());
    ProcessCost cost;
    cost.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    getrusage(RUSAGE_CHILDREN, &after);
    cost.cpu = CpuSeconds(after) - CpuSeconds(before);
    cost.faults = after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt;
    cost.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

// Runs the commands through the shell all at once, each as CostOf runs one,
// and measures each by its own process's life (wait4's figures, its wall
// time to within 10 ms of its end): for sides that must work at the same
// time, such as two recorders of one live stream.
inline std::vector<ProcessCost> CostsAtOnce(const std::vector<std::string>& commands)
{
    struct Running {
        pid_t pid = -1;
        std::chrono::steady_clock::time_point start;
    };
    std::vector<Running> running(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        std::string line = "(" + commands[i] + ") >/dev/null 2>&1";
        const char* argv[] = {"sh", "-c", line.c_str(), nullptr};
        running[i].start = std::chrono::steady_clock::now();
        if (posix_spawn(&running[i].pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            running[i].pid = -1;
    }
    std::vector<ProcessCost> costs(commands.size());
    for (std::size_t left = commands.size(); left > 0;) {
        left = 0;
        for (std::size_t i = 0; i < running.size(); ++i) {
            rusage usage{};
            int status = 0;
            pid_t ended = running[i].pid < 0 ? -1 : wait4(running[i].pid, &status, WNOHANG, &usage);
            if (ended == 0) {
                ++left;
                continue;
            }
            if (ended > 0) {
                costs[i].wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - running[i].start).count();
                costs[i].cpu = CpuSeconds(usage);
                costs[i].faults = usage.ru_minflt + usage.ru_majflt;
                costs[i].ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            running[i].pid = -1;
        }
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return costs;
}

// This benchmark's own binary with the arguments (each quoted).
template <class... Arguments>
std::string SelfCommand(const Arguments&... arguments)
{
    std::string command = Quoted(std::filesystem::read_symlink("/proc/self/exe").string());
    ((command += " " + Quoted(arguments)), ...);
    return command;
}

// A peer that leaves what it wrote for the kernel to write after its end,
// where the program puts its files on the disk before they count as done:
// the peer's command as it is (bare), and with a sync of the files it
// wrote after it (synced: its wall time and the sync's, its own CPU time).
struct PeerCost {
    ProcessCost bare;
    ProcessCost synced;
};

// files: the files the command writes, as shell words (patterns allowed).
inline PeerCost CostThenSync(const std::string& command, const std::string& files)
{
    PeerCost cost;
    cost.bare = CostOf(command);
    const ProcessCost sync = CostOf("sync " + files);
    cost.synced = cost.bare;
    cost.synced.wall += sync.wall;
    cost.synced.ok = cost.bare.ok && sync.ok;
    return cost;
}

// The wall ratio, ours over theirs.
inline double WallRatio(const ProcessCost& ours, const ProcessCost& theirs)
{
    return theirs.wall > 0 ? ours.wall / theirs.wall : 0;
}

// Prints a side's figures, "NAME: W s wall, C s CPU, F page faults".
inline void PrintCost(const std::string& name, const ProcessCost& cost)
{
    std::printf("%s: %.2f s wall, %.2f s CPU, %ld page faults%s\n", name.c_str(), cost.wall, cost.cpu, cost.faults,
                cost.ok ? "" : " (failed)");
}

// Prints both sides (the peer with its sync) and the wall ratios against
// the peer with its sync and alone, and the CPU ratio against the peer alone;
// the CPU ratio.
inline double PrintAgainstSyncedPeer(const std::string& ourName, const ProcessCost& ours, const std::string& theirName,
                                     const PeerCost& theirs)
{
    PrintCost(ourName, ours);
    PrintCost(theirName, theirs.bare);
    PrintCost(theirName + " and sync", theirs.synced);
    const double cpu = theirs.bare.cpu > 0 ? ours.cpu / theirs.bare.cpu : 0;
    std::printf("wall ratio %.3f (bare %.3f), CPU ratio %.3f\n", WallRatio(ours, theirs.synced),
                WallRatio(ours, theirs.bare), cpu);
    return cpu;
}

// Prints both sides and their wall ratio; the CPU ratio (ours over theirs).
inline double PrintPair(const std::string& ourName, const ProcessCost& ours, const std::string& theirName,
                        const ProcessCost& theirs)
{
    PrintCost(ourName, ours);
    PrintCost(theirName, theirs);
    double cpu = theirs.cpu > 0 ? ours.cpu / theirs.cpu : 0;
    std::printf("wall ratio %.3f, CPU ratio %.3f\n", WallRatio(ours, theirs), cpu);
    return cpu;
}
