// cd_copy_read: the copy engine's read against cd-paranoia on a cached
// 60-minute image (build/bench-cache/cd_copy_read, made once by the disc
// fixture script): the image read into a ".xmd" file by the engine's
// DumpingProcedure, then "cd-paranoia -d long.cue -r 1-" in the same folder;
// the bytes must match.
#include "app/disc/CopyEngineModule.h"
#include "bench/support/RipImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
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
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
    return x.eof() && y.eof();
}

// The engine's read of the only drive into the image.
bool EngineRead(CopyEngineModule& engine, const std::string& image)
{
    CopyDeviceManager* manager = engine.Call().InitDeviceManager();
    if (!manager || manager->list.count != 1) return false;
    CopyOperation op;
    op.source = manager->list.devices[0];
    op.imagePath = image.c_str();
    return engine.Call().InitOperateDialog(&op) == 1 && engine.Call().DumpingProcedure() == 0 &&
           engine.Call().GetFailedCount() == 0;
}

} // namespace

int main()
{
    std::string folder = LongImageFolder(MELODARA_SOURCE_DIR, "cd_copy_read", 3600);
    if (folder.empty()) {
        std::fprintf(stderr, "cd_copy_read: the image could not be made\n");
        return 1;
    }
    std::string cue = folder + "/long.cue", image = folder + "/ours.xmd", theirs = folder + "/theirs.raw";
    std::string drives = "noscan;reader:" + cue;
    setenv("MELODARA_IMAGE_DRIVES", drives.c_str(), 1);
    CopyEngineModule engine;
    if (!engine.Load(MXPARSER_PATH)) {
        std::fprintf(stderr, "cd_copy_read: the engine did not load\n");
        return 1;
    }
    bool ok = true;
    double ours = TimeOf([&] { return EngineRead(engine, image); }, &ok);
    std::string rip = "cd-paranoia -q -d '" + cue + "' -r 1- '" + theirs + "' >/dev/null 2>&1";
    double paranoia = TimeOf([&] { return std::system(rip.c_str()) == 0; }, &ok);
    bool same = ok && SameBytes(image, theirs);
    std::remove(image.c_str());
    std::remove((folder + "/ours.xmf").c_str());
    std::remove(theirs.c_str());
    std::printf("engine read: %.2f s\ncd-paranoia: %.2f s\nsame bytes: %s\n", ours, paranoia, same ? "yes" : "no");
    if (!same) return 1;
    std::printf("ratio %.3f\n", ours / paranoia);
    return 0;
}
