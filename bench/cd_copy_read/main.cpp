// cd_copy_read: the copy engine's read against cd-paranoia on a cached
// image (60 minutes, or the seconds of the first argument), both as whole
// processes: this binary run again with "--ours" reads the image into a
// ".xmd" file through the engine's DumpingProcedure, then "cd-paranoia -Z
// -d long.cue -r 1-" rips the same image; the bytes must match. "cp" of the
// image's bin is the floor of any read. Each side starts after a "sync", so
// that none pays for writing out what the one before left dirty, and every
// run's files go before the next. The read counts as done only once the
// image is on the disk, where cd-paranoia leaves its file for the kernel to
// write after its end: so the wall goal (at most 1.1) is set against
// cd-paranoia followed by a sync of its file (the ratio against
// cd-paranoia alone printed beside it), the CPU goals against cd-paranoia
// alone (at most 1.0) and cp (at most 1.5); the ratio printed last is the
// wall one. The "--ours" process loads the module as the copy form does
// and links nothing else of the program, so it pays only for what the
// engine itself maps.
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "bench/support/RipImage.h"
#include "platform/cdcopy/CopyEngine.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    }
    return x.eof() && y.eof();
}

// The engine's read of the image drive of the cue into the image file.
bool EngineRead(const std::string& cue, const std::string& image)
{
    setenv("MELODARA_IMAGE_DRIVES", ("noscan;reader:" + cue).c_str(), 1);
    void* module = dlopen(MXPARSER_PATH, RTLD_NOW | RTLD_LOCAL);
    auto function = [module](const char* name) { return module ? dlsym(module, name) : nullptr; };
    auto init = reinterpret_cast<CopyInitDeviceManager>(function("InitDeviceManager"));
    auto prepare = reinterpret_cast<CopyInitOperateDialog>(function("InitOperateDialog"));
    auto dump = reinterpret_cast<CopyProcedure>(function("DumpingProcedure"));
    auto failed = reinterpret_cast<CopyGetFailedCount>(function("GetFailedCount"));
    if (!init || !prepare || !dump || !failed) {
        std::fprintf(stderr, "cd_copy_read: the engine did not load\n");
        return false;
    }
    CopyDeviceManager* manager = init();
    if (!manager || manager->list.count != 1)
        return false;
    CopyOperation op;
    op.source = manager->list.devices[0];
    op.imagePath = image.c_str();
    return prepare(&op) == 1 && dump() == 0 && failed() == 0;
}

// One paired run: ours, cd-paranoia's and cp's, each output checked.
PairedRun ReadOnce(const std::string& folder)
{
    const std::string cue = folder + "/long.cue", image = folder + "/ours.xmd", theirs = folder + "/theirs.raw";
    const std::string copy = folder + "/copy.bin";
    const std::vector<std::string> made{image, folder + "/ours.xmf", theirs, copy};
    auto clear = [&] {
        for (const std::string& file : made)
            std::remove(file.c_str());
    };
    auto afterSync = [](const std::string& command) {
        std::system("sync");
        return CostOf(command);
    };
    clear();
    const ProcessCost ours = afterSync(SelfCommand("--ours", cue, image));
    std::system("sync");
    const PeerCost paranoia = CostThenSync("cd-paranoia -Z -q -d " + Quoted(cue) + " -r 1- " + Quoted(theirs),
                                           Quoted(theirs) + " " + Quoted(folder));
    const ProcessCost cp = afterSync("cp " + Quoted(folder + "/long.bin") + " " + Quoted(copy));
    const bool same = ours.ok && paranoia.synced.ok && cp.ok && SameBytes(image, theirs);
    clear();
    const double ratio = PrintAgainstSyncedPeer("engine read", ours, "cd-paranoia -Z", paranoia);
    PrintCost("cp of the bin", cp);
    const double overCopy = cp.cpu > 0 ? ours.cpu / cp.cpu : 0;
    std::printf("CPU ratio over cp %.3f\nsame bytes: %s\n", overCopy, same ? "yes" : "no");
    return PairedRun{same, {WallRatio(ours, paranoia.synced), ratio, overCopy}};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--ours")
        return EngineRead(argv[2], argv[3]) ? 0 : 1;
    std::string folder = ImageFolderOf(MELODARA_SOURCE_DIR, argc, argv, 3600);
    if (folder.empty()) {
        std::fprintf(stderr, "cd_copy_read: the image could not be made\n");
        return 1;
    }
    return JudgeMedian(PairedRunCount(5),
                       {{"cd-paranoia -Z and sync (wall)", 1.1}, {"cd-paranoia -Z (CPU)", 1.0}, {"cp (CPU)", 1.5}},
                       [&] { return ReadOnce(folder); });
}
