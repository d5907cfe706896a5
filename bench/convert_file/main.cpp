// convert_file: one long file through the audio-file component against the
// encoders' own command-line tools at the same settings, MP3 (lame -b 192)
// and Ogg Vorbis (oggenc managed at 192 kbit/s, the constant rate the
// component writes without limits), both as whole processes: this binary
// run again with "--ours FORMAT SOURCE DESTINATION" converts as the
// converter form does. Every output must decode to the source's length.
#include "bench/support/ConvertBench.h"
#include "bench/support/OutputCheck.h"
#include "bench/support/ProcessCost.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr long long kSourceFrames = 600LL * 44100;

std::string OutputOf(const std::string& wav, const std::string& side, const std::string& format)
{
    return wav.substr(0, wav.size() - 4) + "-" + side + "." + format;
}

// Ours and the peer's conversion of the source to the format (the peer's
// command writing OutputOf(wav, "peer", format)), checked; the CPU ratio,
// 0 when a side failed or its output is wrong.
double ConvertPair(const std::string& wav, const std::string& format, const std::string& peerName,
                   const std::string& peer)
{
    std::string ourFile = OutputOf(wav, "ours", format);
    ProcessCost ours = CostOf(SelfCommand("--ours", format, wav, ourFile));
    ProcessCost theirs = CostOf(peer);
    bool ok = ours.ok && theirs.ok && DecodesToLength(ourFile, kSourceFrames) &&
              DecodesToLength(OutputOf(wav, "peer", format), kSourceFrames);
    std::printf("%s 192 kbit/s\n", format.c_str());
    double ratio = PrintPair("  audio-file component", ours, "  " + peerName, theirs);
    return ok ? ratio : 0;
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
    std::string wav = LongWav();
    if (wav.empty()) {
        std::fprintf(stderr, "convert_file: cannot make the source (sox)\n");
        return 1;
    }
    double mp3 = ConvertPair(wav, "mp3", "lame",
                             "lame --quiet -b 192 " + Quoted(wav) + " " + Quoted(OutputOf(wav, "peer", "mp3")));
    double ogg = ConvertPair(wav, "ogg", "oggenc",
                             "oggenc -Q --managed -b 192 -m 192 -M 192 -o " + Quoted(OutputOf(wav, "peer", "ogg")) +
                                 " " + Quoted(wav));
    RemoveOutputs(wav.substr(0, wav.size() - 4));
    if (mp3 <= 0 || ogg <= 0) {
        std::fprintf(stderr, "convert_file: a conversion failed or its output is wrong\n");
        return 1;
    }
    std::printf("ratio %.3f\n", std::max(mp3, ogg));
    return 0;
}
