// cd_copy_read: the copy engine's read against cd-paranoia on a cached
// image (60 minutes, or the seconds of the first argument), both as whole
// processes: this binary run again with "--ours" reads the image into a
// ".xmd" file through the engine's DumpingProcedure, then "cd-paranoia -Z
// -d long.cue -r 1-" rips the same image; the bytes must match.
#include "app/disc/CopyEngineModule.h"
#include "bench/support/ProcessCost.h"
#include "bench/support/RipImage.h"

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
    CopyEngineModule engine;
    if (!engine.Load(MXPARSER_PATH)) {
        std::fprintf(stderr, "cd_copy_read: the engine did not load\n");
        return false;
    }
    CopyDeviceManager* manager = engine.Call().InitDeviceManager();
    if (!manager || manager->list.count != 1)
        return false;
    CopyOperation op;
    op.source = manager->list.devices[0];
    op.imagePath = image.c_str();
    return engine.Call().InitOperateDialog(&op) == 1 && engine.Call().DumpingProcedure() == 0 &&
           engine.Call().GetFailedCount() == 0;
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
    std::string cue = folder + "/long.cue", image = folder + "/ours.xmd", theirs = folder + "/theirs.raw";
    ProcessCost ours = CostOf(SelfCommand("--ours", cue, image));
    ProcessCost paranoia = CostOf("cd-paranoia -Z -q -d " + Quoted(cue) + " -r 1- " + Quoted(theirs));
    bool same = ours.ok && paranoia.ok && SameBytes(image, theirs);
    std::remove(image.c_str());
    std::remove((folder + "/ours.xmf").c_str());
    std::remove(theirs.c_str());
    double ratio = PrintPair("engine read", ours, "cd-paranoia -Z", paranoia);
    std::printf("same bytes: %s\n", same ? "yes" : "no");
    if (!same)
        return 1;
    std::printf("ratio %.3f\n", ratio);
    return 0;
}
