// editor_roundtrip: a long MP3 (600 seconds, or the seconds of the first
// argument) opened in the editor control and saved as MP3 again, against
// ffmpeg decoding into lame at the same bit rate, both as whole processes:
// this binary run again with "--ours SOURCE DESTINATION PEAKFILE" opens
// and saves as the editor form does and writes its peak memory (KiB) into
// PEAKFILE. Both outputs must be MP3 (ffprobe) and decode to the source's
// length. Judged on the wall ratio, what the user waits for, and on the
// editor's peak memory against 64 MiB (the ratio printed last is the wall
// one).
#include "bench/support/ConvertBench.h"
#include "bench/support/OutputCheck.h"
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "platform/audiocontrols/AudioControls.h"
#include "platform/audiocontrols/AudioEditor2.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

// The editor's side: 0 when the open and the save succeeded.
int RoundTrip(const std::string& source, const std::string& destination, const std::string& peakFile)
{
    RegisterAudioControls();
    ComPtr<IAudioEditor2> editor;
    if (CoCreateInstance(CLSID_AudioEditor2, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioEditor2, editor.PutVoid()) !=
            S_OK ||
        editor->Open(ToWideText(source).c_str(), 0) != S_OK ||
        editor->Save(ToWideText(destination).c_str(), -1, 0) != S_OK)
        return 1;
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::ofstream(peakFile) << self.ru_maxrss << "\n";
    return 0;
}

long PeakKib(const std::string& peakFile)
{
    long kib = 0;
    std::ifstream(peakFile) >> kib;
    return kib;
}

// Whether the file is MP3 to ffprobe and decodes to the frames.
bool IsMp3OfLength(const std::string& path, long long frames)
{
    const std::string codec = "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name "
                              "-of default=nw=1:nk=1 " +
                              Quoted(path) + " | grep -qx mp3";
    if (!RunQuietly(codec)) {
        std::fprintf(stderr, "%s: not MP3 to ffprobe\n", path.c_str());
        return false;
    }
    return DecodesToLength(path, frames);
}

} // namespace

int main(int argc, char** argv)
{
    BenchApartment apartment;
    if (argc == 5 && std::string(argv[1]) == "--ours")
        return RoundTrip(argv[2], argv[3], argv[4]);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 600;
    const std::string wav = LongWav(seconds);
    const std::string stem = wav.substr(0, wav.size() - 4);
    const std::string source = stem + ".mp3";
    const bool made = !wav.empty() && (std::filesystem::exists(source) ||
                                       RunQuietly("lame --quiet -b 192 " + Quoted(wav) + " " + Quoted(source)));
    if (!made) {
        std::fprintf(stderr, "editor_roundtrip: cannot make the source (sox, lame)\n");
        return 1;
    }
    const std::string ourFile = stem + "-edit-ours.mp3", peerFile = stem + "-edit-lame.mp3";
    const std::string peakFile = stem + "-edit-peak";
    const long long frames = (long long)seconds * 44100;
    std::printf("%d s mp3 open and save\n", seconds);
    constexpr double kMostMib = 64;
    return JudgeMedian(PairedRunCount(5), {{"ffmpeg | lame (wall)", 1.0}, {"64 MiB (editor peak memory)", 1.0}}, [&] {
        const ProcessCost ours = CostOf(SelfCommand("--ours", source, ourFile, peakFile));
        const ProcessCost theirs =
            CostOf("ffmpeg -v error -i " + Quoted(source) + " -f wav - | lame --quiet -b 192 - " + Quoted(peerFile));
        const bool ok = ours.ok && theirs.ok && IsMp3OfLength(ourFile, frames) && IsMp3OfLength(peerFile, frames);
        PrintPair("  editor control", ours, "  ffmpeg | lame", theirs);
        const double peakMib = double(PeakKib(peakFile)) / 1024.0;
        std::printf("  editor peak memory %.1f MiB, the decoded PCM %.1f MiB\n", peakMib,
                    double(frames) * 4 / (1 << 20));
        RemoveOutputs(stem + "-edit");
        if (!ok)
            std::fprintf(stderr, "editor_roundtrip: a side failed or its output is wrong\n");
        return PairedRun{ok, {WallRatio(ours, theirs), peakMib / kMostMib}};
    });
}
