// convert_all_cores [seconds]: a conversion to MP3 at 192 kbit/s per core at
// once, each thread with its own reader and writer of the audio-file
// component in one process (as the converter form runs its conversions),
// against as many "lame -b 192" processes at once, on a sox-made WAV (600
// seconds, or the seconds of the first argument). Both sides are whole
// processes: this binary run again with "--ours SOURCE STEM CORES" writes
// STEM-oursN.mp3 (STEM: the source's name with "-cores"); the peer's shell waits for every lame and fails when one
// did. Every output of both sides must decode to the source's length.
#include "bench/support/ConvertBench.h"
#include "bench/support/OutputCheck.h"
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string OutputOf(const std::string& stem, const std::string& side, unsigned i)
{
    return stem + "-" + side + std::to_string(i) + ".mp3";
}

// The program's side: 0 when every conversion succeeded.
int ConvertOnEveryCore(const std::string& wav, const std::string& stem, unsigned cores)
{
    std::atomic<unsigned> done{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < cores; ++i)
        threads.emplace_back([&, i] {
            BenchApartment apartment;
            if (ConvertThroughComponent(wav, OutputOf(stem, "ours", i), BenchFormat::Mp3))
                ++done;
        });
    for (std::thread& t : threads)
        t.join();
    return done == cores ? 0 : 1;
}

// The lame processes started at once; the shell's exit code is 1 when one failed.
std::string LameOnEveryCore(const std::string& wav, const std::string& stem, unsigned cores)
{
    std::string command = "pids=";
    for (unsigned i = 0; i < cores; ++i)
        command += "; lame --quiet -b 192 " + Quoted(wav) + " " + Quoted(OutputOf(stem, "lame", i)) +
                   " & pids=\"$pids $!\"";
    return command + "; failed=0; for p in $pids; do wait $p || failed=1; done; exit $failed";
}

bool AllDecode(const std::string& stem, unsigned cores, long long frames)
{
    bool ok = true;
    for (unsigned i = 0; i < cores; ++i)
        ok = DecodesToLength(OutputOf(stem, "ours", i), frames) && DecodesToLength(OutputOf(stem, "lame", i), frames) &&
             ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--ours")
        return ConvertOnEveryCore(argv[2], argv[3], unsigned(std::atoi(argv[4])));
    BenchApartment apartment;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const std::string wav = LongWav(seconds);
    if (wav.empty()) {
        std::fprintf(stderr, "convert_all_cores: cannot make the source (sox)\n");
        return 1;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string stem = wav.substr(0, wav.size() - 4) + "-cores";
    std::printf("%u conversions of %d s at once\n", cores, seconds);
    return JudgeMedian(PairedRunCount(3), {{"lame processes", 0.9}}, [&] {
        const ProcessCost ours = CostOf(SelfCommand("--ours", wav, stem, std::to_string(cores)));
        const ProcessCost theirs = CostOf(LameOnEveryCore(wav, stem, cores));
        const bool ok = ours.ok && theirs.ok && AllDecode(stem, cores, (long long)seconds * 44100);
        const double ratio = PrintPair("  audio-file component", ours, "  lame processes", theirs);
        RemoveOutputs(stem);
        if (!ok)
            std::fprintf(stderr, "convert_all_cores: a conversion failed or its output is wrong\n");
        return PairedRun{ok, {ratio}};
    });
}
