// The CPU the program takes while its main window is open and nothing
// plays, against K3b's (apt-get install k3b), as the start-up benchmark
// starts both: whole processes with fresh settings, in process groups of
// their own. Once a side's main window is painted and a few seconds have
// let its start settle, the CPU time (user and system) of its whole group
// is read before and after an idle span (30 s, or the seconds of the first
// argument). Paired runs (ours, then K3b's, 3 by default or
// MELODARA_BENCH_RUNS); each prints both sides' share of a core and the
// machine's load average meanwhile. The goal is the program's own share:
// at most 0.2 % of a core, the median of the runs; last "ratio M", that
// median share over the goal's (1.0 is the goal). Run under an X server
// (xvfb-run -a build/bench/idle_cpu [seconds]). Exits with 1 when a side
// shows no main window, with 2 when the goal is missed.
#include "MappedWindow.h"
#include "Peers.h"
#include "StartedProgram.h"

#include "bench/support/PairedRuns.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindowWait = std::chrono::seconds(60);
constexpr auto kSettle = std::chrono::seconds(5);
// At most this share of one core while idle.
constexpr double kIdleGoal = 0.002;

// The one-minute load average now.
double LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

struct Idle {
    bool ok = false;
    double share = 0; // of one core
    double loadBefore = 0, loadAfter = 0;
};

Idle Measure(const Side& side, MappedWindow& screen, int seconds)
{
    StartedProgram program(side.command);
    const auto start = Clock::now();
    bool painted = false;
    while (Clock::now() - start < kWindowWait && program.Running() && !painted) {
        const Window window = screen.Find(side.window, program.Group());
        painted = window && screen.Painted(window);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Idle idle;
    if (!painted || !program.Running()) {
        std::fprintf(stderr, "idle_cpu: %s showed no painted \"%s\"; windows shown:\n%s", side.name,
                     side.window.title.c_str(), screen.Describe().c_str());
        return idle;
    }
    std::this_thread::sleep_for(kSettle);
    idle.loadBefore = LoadAverage();
    const double before = program.Usage().cpuSeconds;
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double after = program.Usage().cpuSeconds;
    const double span = std::chrono::duration<double>(Clock::now() - from).count();
    idle.loadAfter = LoadAverage();
    idle.ok = program.Running();
    idle.share = (after - before) / span;
    std::printf("%s: %.3f s CPU in %.1f s idle, %.2f %% of a core (load %.1f to %.1f)\n", side.name, after - before,
                span, idle.share * 100, idle.loadBefore, idle.loadAfter);
    return idle;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "idle_cpu: needs an X server (run under xvfb-run -a)\n");
        return 1;
    }
    if (!K3bInstalled("idle_cpu"))
        return 1;
    MappedWindow screen;
    if (!screen.Connected()) {
        std::fprintf(stderr, "idle_cpu: cannot open the X display\n");
        return 1;
    }
    const int seconds = argc > 1 ? std::max(std::atoi(argv[1]), 1) : 30;
    const Side ours = OurSide();
    const Side theirs = K3bSide();
    const std::vector<Goal> goals{{"0.2 % of a core (our share while idle over the goal's)", 1.0}};
    return JudgeMedian(PairedRunCount(3), goals, [&] {
        const Idle our = Measure(ours, screen, seconds);
        const Idle their = our.ok ? Measure(theirs, screen, seconds) : Idle{};
        if (!our.ok || !their.ok)
            return PairedRun{};
        std::printf("share %.4f of a core (k3b %.4f), ratio to k3b %.2f\n", our.share, their.share,
                    their.share > 0 ? our.share / their.share : 0.0);
        return PairedRun{true, {our.share / kIdleGoal}};
    });
}
