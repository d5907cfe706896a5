// rip_mp3: the ripping form's path to MP3 against cd-paranoia piped into
// lame on a cached image (10 minutes, or the seconds of the first
// argument), both as whole processes at 192 kbit/s CBR: this binary run
// again with "--ours" encodes every track through the conversion engine,
// one task a track, then "cd-paranoia -Z -w N - | lame -b 192 -" does each
// track; every file on both sides must decode to its track's length.
// Judged on the wall ratio's median of paired runs.
#include "bench/support/OutputCheck.h"
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "bench/support/RipEngine.h"
#include "bench/support/RipImage.h"

#include <cstdio>
#include <string>

namespace {

constexpr long long kTrackFrames = 60 * 44100;

std::string PeerFile(const std::string& folder, int track)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/peer%02d.mp3", track);
    return folder + name;
}

std::string PeerCommand(const std::string& folder, int tracks)
{
    std::string command = "cd " + Quoted(folder);
    for (int t = 1; t <= tracks; ++t)
        command += " && cd-paranoia -Z -q -d long.cue -w " + std::to_string(t) + " - | lame --quiet -b 192 - " +
                   Quoted(PeerFile(folder, t));
    return command;
}

bool AllDecode(const std::string& folder, int tracks)
{
    bool ok = true;
    for (int t = 1; t <= tracks; ++t)
        ok = DecodesToLength(ripbench::OurTrackFile(folder, t, "mp3"), kTrackFrames) &&
             DecodesToLength(PeerFile(folder, t), kTrackFrames) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return ripbench::RipAsProcess(argv[2], kOutputFormatMp3, "mp3", 192);
    std::string folder = ImageFolderOf(MELODARA_SOURCE_DIR, argc, argv, 600);
    if (folder.empty()) {
        std::fprintf(stderr, "rip_mp3: the image could not be made\n");
        return 1;
    }
    const std::string cue = folder + "/long.cue";
    const int tracks = ripbench::CountTracks(cue);
    std::printf("tracks %d\n", tracks);
    // What the user waits for, on a busy machine too: the rip's wall time.
    return JudgeMedian(PairedRunCount(5), {{"cd-paranoia -Z | lame (wall)", 1.0}}, [&] {
        ProcessCost ours = CostOf(SelfCommand("--ours", cue));
        ProcessCost theirs = CostOf(PeerCommand(folder, tracks));
        const bool ok = ours.ok && theirs.ok && AllDecode(folder, tracks);
        PrintPair("conversion engine", ours, "cd-paranoia -Z | lame", theirs);
        return PairedRun{ok, {WallRatio(ours, theirs)}};
    });
}
