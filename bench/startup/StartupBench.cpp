// The program's start against K3b's (a disc-burning program of the
// desktop, installed for this benchmark only: apt-get install k3b): the
// time from the start to the main window mapped and to its first painted
// frame, and the memory and CPU time of the start's process group at each.
// The painted frame is the first whole one: the window's pixels, once no
// longer one colour, as they then stay for a quarter of a second. Run under
// an X server (xvfb-run -a build/bench/startup [runs]). Each start has fresh
// settings folders; the main window is told from a splash by its title and
// size. Paired runs (ours, then K3b's, again and again); each
// prints both sides, then comes the verdict on the memory at the painted
// frame, which must be at most 0.55 of K3b's in every start, and last "ratio
// M", the median of that memory ratio. Exits with 1 when a side shows no
// main window or frame, with 2 when a start misses the goal.
#include "MappedWindow.h"
#include "Peers.h"
#include "StartedProgram.h"

#include "bench/support/PairedRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWindowWait = std::chrono::seconds(60);
constexpr auto kPoll = std::chrono::milliseconds(5);
// A frame is whole once the window shows it unchanged for this long.
constexpr double kSettledMs = 250;
// The memory at the painted frame: at most this share of K3b's.
constexpr double kMemoryGoal = 0.55;

// A moment of the start: its time from the fork and the group's usage then.
struct Moment {
    double ms = -1;
    GroupUsage usage;
};

struct Start {
    Moment mapped, painted;
    bool ok() const { return painted.ms >= 0; }
};

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Polls until the condition holds, the program ended or the wait ran out;
// the moment it held (ms < 0 when it did not).
template <class Condition>
Moment WaitFor(const StartedProgram& program, Clock::time_point start, const Condition& holds)
{
    Moment moment;
    while (Clock::now() - start < kWindowWait && program.Running()) {
        if (holds()) {
            moment.ms = MsSince(start);
            moment.usage = program.Usage();
            break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return moment;
}

// The first look at the window's pixels that then stayed the same for
// kSettledMs (ms < 0 when none did in time).
Moment WaitForSettledFrame(const StartedProgram& program, Clock::time_point start, MappedWindow& screen,
                           Window window)
{
    Moment shown;
    unsigned long long pixels = 0;
    while (Clock::now() - start < kWindowWait && program.Running()) {
        const unsigned long long now = screen.Fingerprint(window, 0);
        if (shown.ms < 0 || now != pixels) {
            shown.ms = MsSince(start);
            shown.usage = program.Usage();
            pixels = now;
        } else if (MsSince(start) - shown.ms >= kSettledMs) {
            return shown;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return Moment{};
}

Start Run(const Side& side, MappedWindow& screen)
{
    const auto start = Clock::now();
    StartedProgram program(side.command);
    Start result;
    Window window = 0;
    result.mapped = WaitFor(program, start, [&] { return (window = screen.Find(side.window, program.Group())) != 0; });
    if (result.mapped.ms >= 0 && WaitFor(program, start, [&] { return screen.Painted(window); }).ms >= 0)
        result.painted = WaitForSettledFrame(program, start, screen, window);
    if (!result.ok())
        std::fprintf(stderr, "startup: %s showed no %s \"%s\" of %dx%d or more; windows shown:\n%s", side.name,
                     result.mapped.ms < 0 ? "window" : "painted frame in its", side.window.title.c_str(),
                     side.window.minWidth, side.window.minHeight, screen.Describe().c_str());
    return result;
}

void Print(const Side& side, const Start& s)
{
    std::printf("%s: mapped at %.0f ms (%.1f MB, %.2f s CPU), first painted frame at %.0f ms (%.1f MB, %.2f s CPU)\n",
                side.name, s.mapped.ms, s.mapped.usage.rssKiB / 1024.0, s.mapped.usage.cpuSeconds, s.painted.ms,
                s.painted.usage.rssKiB / 1024.0, s.painted.usage.cpuSeconds);
}

double RatioOf(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup: needs an X server (run under xvfb-run -a)\n");
        return 1;
    }
    if (!K3bInstalled("startup"))
        return 1;
    MappedWindow screen;
    if (!screen.Connected()) {
        std::fprintf(stderr, "startup: cannot open the X display\n");
        return 1;
    }
    const int runs = argc > 1 ? std::max(std::atoi(argv[1]), 1) : PairedRunCount(5);
    const Side ours = OurSide();
    const Side theirs = K3bSide();
    const std::vector<Goal> goals{{"k3b (memory at the first painted frame)", kMemoryGoal, true}};
    // Whatever fails, the stack unwinds: each started program ends with its object.
    try {
        return JudgeMedian(runs, goals, [&] {
            const Start our = Run(ours, screen);
            const Start their = our.ok() ? Run(theirs, screen) : Start{};
            if (!our.ok() || !their.ok())
                return PairedRun{};
            Print(ours, our);
            Print(theirs, their);
            const double memory = RatioOf(double(our.painted.usage.rssKiB), double(their.painted.usage.rssKiB));
            std::printf("memory ratio %.3f, CPU ratio %.3f, time ratio %.3f (mapped %.3f)\n", memory,
                        RatioOf(our.painted.usage.cpuSeconds, their.painted.usage.cpuSeconds),
                        RatioOf(our.painted.ms, their.painted.ms), RatioOf(our.mapped.ms, their.mapped.ms));
            return PairedRun{true, {memory}};
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup: %s\n", e.what());
        return 1;
    }
}
