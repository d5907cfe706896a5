// rip_wav: the ripping form's path to WAV against cd-paranoia on a cached
// image (60 minutes, or the seconds of the first argument), both as whole
// processes: this binary run again with "--ours" rips every track through
// the conversion engine, one task a track, then "cd-paranoia -Z -d long.cue
// -B" rips the same image, as a user runs it. cd-paranoia leaves its files
// for the kernel to write out after its end, where the program's rip puts
// its own on the disk before it counts as done: so the wall goal is set
// against cd-paranoia followed by a sync of its files (the ratio against
// cd-paranoia alone printed beside it), the CPU ratio against cd-paranoia
// alone. Each side starts after a "sync", so that neither pays for what the
// other left dirty, and each run rips into a folder with neither side's
// files, as a new disc into a fresh folder; every track's samples must
// match. Judged on the wall ratio's median of paired runs.
#include "bench/support/OutputCheck.h"
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "bench/support/RipEngine.h"
#include "bench/support/RipImage.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Whether every track's PCM is cd-paranoia's.
bool SameSamples(const std::string& folder, int tracks)
{
    for (int t = 1; t <= tracks; ++t) {
        char theirs[32];
        std::snprintf(theirs, sizeof(theirs), "/track%02d.cdda.wav", t);
        std::string a = PcmOfWave(ripbench::OurTrackFile(folder, t, "wav")), b = PcmOfWave(folder + theirs);
        if (a.empty() || a != b) {
            std::fprintf(stderr, "rip_wav: track %d differs from cd-paranoia's\n", t);
            return false;
        }
    }
    return true;
}

// Every track file of both sides gone.
void RemoveRips(const std::string& folder, int tracks)
{
    for (int t = 1; t <= tracks; ++t) {
        char theirs[32];
        std::snprintf(theirs, sizeof(theirs), "/track%02d.cdda.wav", t);
        std::remove(ripbench::OurTrackFile(folder, t, "wav").c_str());
        std::remove((folder + theirs).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--ours")
        return ripbench::RipAsProcess(argv[2], kOutputFormatWav, "wav", 0);
    std::string folder = ImageFolderOf(MELODARA_SOURCE_DIR, argc, argv, 3600);
    if (folder.empty()) {
        std::fprintf(stderr, "rip_wav: the image could not be made\n");
        return 1;
    }
    const std::string cue = folder + "/long.cue";
    const int tracks = ripbench::CountTracks(cue);
    std::printf("tracks %d\n", tracks);
    // What the user waits for: the rip's wall time, until its files are on the disk.
    return JudgeMedian(PairedRunCount(5), {{"cd-paranoia -Z and sync (wall)", 1.1}}, [&] {
        RemoveRips(folder, tracks);
        std::system("sync");
        const ProcessCost ours = CostOf(SelfCommand("--ours", cue));
        std::system("sync");
        const PeerCost theirs = CostThenSync("cd " + Quoted(folder) + " && cd-paranoia -Z -q -d long.cue -B",
                                             Quoted(folder) + "/track*.cdda.wav " + Quoted(folder));
        const bool same = ours.ok && theirs.synced.ok && SameSamples(folder, tracks);
        PrintAgainstSyncedPeer("conversion engine", ours, "cd-paranoia -Z", theirs);
        RemoveRips(folder, tracks);
        return PairedRun{same, {WallRatio(ours, theirs.synced)}};
    });
}
