// convert_file: one long file through the audio-file component against the
// encoders' own command-line tools at the same settings, MP3 (lame -b 192)
// and Ogg Vorbis (oggenc managed at 192 kbit/s, the constant rate the
// component writes without limits), both as whole processes: this binary
// run again with "--ours FORMAT SOURCE DESTINATION" converts as the
// converter form does. Every output must decode to the source's length.
// The source is a minute (or the seconds of the first argument): a short
// conversion is what a user does most, and shows the start as well. A run's
// ratio for each tool is the median of three alternating pairs, as one pair
// swings far on a busy machine; both tools' medians are printed. The MP3
// goal judges the CPU times. Both Ogg Vorbis sides spend 99.5 % of their
// time in the same libvorbis doing the same work, and oggenc set against
// itself here misses a goal of 1.0 by CPU time as often as not, so that
// goal judges the instructions each side runs for the first ten seconds
// (InstructionCount.h), counted once, and the CPU times by CPU time only
// where valgrind is missing.
#include "bench/support/ConvertBench.h"
#include "bench/support/InstructionCount.h"
#include "bench/support/OutputCheck.h"
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string OutputOf(const std::string& wav, const std::string& side, const std::string& format)
{
    return wav.substr(0, wav.size() - 4) + "-" + side + "." + format;
}

// Ours and the peer's conversion of the source of those frames to the
// format (the peer's command writing OutputOf(wav, "peer", format)),
// checked, in kPairs alternating pairs; the median of their CPU ratios, 0
// when a side failed or its output is wrong.
constexpr int kPairs = 3;

double ConvertPair(const std::string& wav, long long frames, const std::string& format, const std::string& peerName,
                   const std::string& peer)
{
    std::string ourFile = OutputOf(wav, "ours", format);
    std::vector<double> ratios;
    for (int i = 0; i < kPairs; ++i) {
        ProcessCost ours = CostOf(SelfCommand("--ours", format, wav, ourFile));
        ProcessCost theirs = CostOf(peer);
        bool ok = ours.ok && theirs.ok && DecodesToLength(ourFile, frames) &&
                  DecodesToLength(OutputOf(wav, "peer", format), frames);
        std::printf("%s 192 kbit/s, pair %d of %d\n", format.c_str(), i + 1, kPairs);
        double ratio = PrintPair("  audio-file component", ours, "  " + peerName, theirs);
        if (!ok)
            return 0;
        ratios.push_back(ratio);
    }
    const double median = Median(ratios);
    std::printf("%s: median of %d pairs %.3f\n", format.c_str(), kPairs, median);
    return median;
}

const std::string kOggencArguments = "-Q --managed -b 192 -m 192 -M 192 -o ";

// Ours over oggenc's instructions for the first ten seconds, both outputs
// checked; 0 when a side failed or valgrind is missing.
double OggInstructionRatio()
{
    constexpr int kSeconds = 10;
    const std::string wav = LongWav(kSeconds);
    if (wav.empty() || !CanCountInstructions())
        return 0;
    const std::string ourFile = OutputOf(wav, "ours", "ogg"), peerFile = OutputOf(wav, "peer", "ogg");
    const double ours = InstructionsOf(SelfCommand("--ours", "ogg", wav, ourFile));
    const double theirs = InstructionsOf("oggenc " + kOggencArguments + Quoted(peerFile) + " " + Quoted(wav));
    const bool ok = ours > 0 && theirs > 0 && DecodesToLength(ourFile, kSeconds * 44100LL) &&
                    DecodesToLength(peerFile, kSeconds * 44100LL);
    RemoveOutputs(wav.substr(0, wav.size() - 4));
    if (!ok)
        return 0;
    std::printf("ogg by instructions (callgrind, %d s): audio-file component %.0f, oggenc %.0f: ratio %.4f\n",
                kSeconds, ours, theirs, ours / theirs);
    return ours / theirs;
}

} // namespace

int main(int argc, char** argv)
{
    BenchApartment apartment;
    if (argc == 5 && std::string(argv[1]) == "--ours")
        return ConvertThroughComponent(argv[3], argv[4], std::string(argv[2]) == "ogg" ? BenchFormat::Ogg
                                                                                      : BenchFormat::Mp3)
                   ? 0
                   : 1;
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const long long frames = seconds * 44100LL;
    const std::string wav = LongWav(seconds);
    if (wav.empty()) {
        std::fprintf(stderr, "convert_file: cannot make the source (sox)\n");
        return 1;
    }
    const double oggInstructions = OggInstructionRatio();
    if (oggInstructions <= 0)
        std::printf("ogg: no instruction count (valgrind missing or a side failed): judged by CPU time\n");
    const std::vector<Goal> goals = {{"lame", 1.05},
                                     {oggInstructions > 0 ? "oggenc (instructions)" : "oggenc", 1.0}};
    return JudgeMedian(PairedRunCount(5), goals, [&] {
        double mp3 = ConvertPair(wav, frames, "mp3", "lame",
                                 "lame --quiet -b 192 " + Quoted(wav) + " " + Quoted(OutputOf(wav, "peer", "mp3")));
        double ogg = ConvertPair(wav, frames, "ogg", "oggenc",
                                 "oggenc " + kOggencArguments + Quoted(OutputOf(wav, "peer", "ogg")) + " " +
                                     Quoted(wav));
        RemoveOutputs(wav.substr(0, wav.size() - 4));
        if (mp3 <= 0 || ogg <= 0)
            std::fprintf(stderr, "convert_file: a conversion failed or its output is wrong\n");
        return PairedRun{mp3 > 0 && ogg > 0, {mp3, oggInstructions > 0 ? oggInstructions : ogg}};
    });
}
