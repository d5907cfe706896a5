// iso_build [MB]: a generated file tree of MB megabytes (100 by default;
// 1024 and 4096 show the scaling) written to an ISO image through the
// disc-device library, a file tree burnt to an image-backed writer as the
// data disc form burns it, against "xorriso -as mkisofs -R -J" (the same
// layout: ISO 9660 with Rock Ridge and Joliet), both as whole processes:
// this binary run again with "--ours TREE IMAGE" builds the program's
// image. xorriso reads both images back and must list every file of the
// tree at its size.
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "platform/com/Module.h"
#include "platform/discdevice/Dravix.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Listing = std::map<std::string, std::uintmax_t>; // "/path" in the tree -> bytes

// Files of 1 to 4 MB in nested folders, filled by a fast generator so that
// neither compression nor sparse files play a part; made under a temporary
// name and renamed when complete.
bool MakeTree(const fs::path& root, std::uint64_t bytes)
{
    fs::path part = root.string() + ".part";
    fs::remove_all(part);
    std::uint64_t state = 88172645463325252ull, written = 0;
    std::vector<std::uint64_t> block(1 << 17);
    for (int n = 0; written < bytes; ++n) {
        fs::path folder = part / ("d" + std::to_string(n % 7)) / ("e" + std::to_string(n % 5));
        fs::create_directories(folder);
        std::ofstream out(folder / ("file" + std::to_string(n) + ".bin"), std::ios::binary);
        std::uint64_t size = std::min<std::uint64_t>((1 + n % 4) << 20, bytes - written);
        for (std::uint64_t done = 0; done < size; done += block.size() * 8) {
            for (std::uint64_t& w : block) {
                state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                w = state;
            }
            out.write(reinterpret_cast<const char*>(block.data()),
                      std::streamsize(std::min<std::uint64_t>(block.size() * 8, size - done)));
        }
        if (!out.flush())
            return false;
        written += size;
    }
    fs::rename(part, root);
    return true;
}

// build/bench-cache/iso-tree-MB, made when missing; empty when it could not be made.
fs::path TreeOf(std::uint64_t megabytes)
{
    fs::path tree = com::ProgramFolder() + "../bench-cache/iso-tree-" + std::to_string(megabytes);
    if (!fs::exists(tree) && !MakeTree(tree, megabytes << 20))
        return fs::path();
    return tree;
}

Listing ListTree(const fs::path& tree)
{
    Listing files;
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        if (entry.is_regular_file())
            files["/" + fs::relative(entry.path(), tree).string()] = entry.file_size();
    return files;
}

// Every file xorriso finds in the image with its size ("lsdl" lines: mode,
// links, owner, group, size, date, then the path in single quotes).
Listing ListImage(const fs::path& image)
{
    Listing files;
    std::string command = "xorriso -indev " + Quoted(image.string()) + " -find / -type f -exec lsdl -- 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return files;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        std::size_t open = text.find('\''), close = text.rfind('\'');
        char mode[16];
        unsigned long long links = 0, size = 0;
        char owner[64], group[64];
        if (open != std::string::npos && close > open &&
            std::sscanf(line, "%15s %llu %63s %63s %llu", mode, &links, owner, group, &size) == 5)
            files[text.substr(open + 1, close - open - 1)] = size;
    }
    if (pclose(pipe) != 0)
        files.clear();
    return files;
}

bool ImageHoldsTree(const fs::path& image, const Listing& tree)
{
    Listing listed = ListImage(image);
    if (listed == tree)
        return true;
    std::size_t missing = 0, wrong = 0;
    for (const auto& [path, size] : tree) {
        auto found = listed.find(path);
        missing += found == listed.end() ? 1 : 0;
        wrong += found != listed.end() && found->second != size ? 1 : 0;
    }
    std::fprintf(stderr, "%s: %zu files listed, %zu of the tree's %zu missing, %zu of another size\n",
                 image.c_str(), listed.size(), missing, tree.size(), wrong);
    return false;
}

// The program's side: the tree's top entries added to a file tree, burnt to
// an image-backed writer; 0 when it succeeded.
int BuildImage(const char* tree, const char* image)
{
    setenv("MELODARA_IMAGE_DRIVES", (std::string("noscan;writer:") + image).c_str(), 1);
    char et[1024] = "";
    uint32_t se = 0;
    CDB_FAILURE_INFORMATION fail{};
    DRAVIX_HANDLE treeHandle = nullptr, drive = nullptr;
    int en = Dravix_FileTree_Create(&treeHandle, et, sizeof et, &se, nullptr, nullptr, 1, 0, 0, 1);
    for (const auto& entry : fs::directory_iterator(tree))
        if (en == EN_SUCCESS)
            en = Dravix_FileTree_AddItem(treeHandle, et, sizeof et, &se, entry.path().c_str(), nullptr,
                                         DRAVIX_ITEM_FROM_PATH, nullptr);
    if (en == EN_SUCCESS)
        en = Dravix_CdvdBurnerGrabber_Create(&drive, et, sizeof et, &se, &fail, nullptr, nullptr, 1, 0, 0, 0,
                                             DRAVIX_OPEN_USE);
    if (en == EN_SUCCESS)
        en = Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(drive, et, sizeof et, &se, &fail, treeHandle, 1, 0, 0, 1, 5);
    Dravix_Close(&drive);
    Dravix_Close(&treeHandle);
    if (en != EN_SUCCESS)
        std::fprintf(stderr, "iso_build: the library failed: %s (%s)\n", Dravix_ErrorName(en), et);
    return en == EN_SUCCESS ? 0 : 1;
}

// Runs a side's command after a sync, so that no side pays for flushing
// what ran before it, and reads its image back, which is then removed:
// not ok when the command failed or the image lacks files of the tree.
ProcessCost BuildAndCheck(const std::string& command, const fs::path& image, const Listing& files,
                          std::uintmax_t* bytes)
{
    fs::remove(image);
    std::system("sync");
    ProcessCost cost = CostOf(command);
    std::error_code none;
    *bytes = fs::file_size(image, none);
    cost.ok = cost.ok && ImageHoldsTree(image, files);
    fs::remove(image);
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--ours")
        return BuildImage(argv[2], argv[3]);
    const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
    const fs::path tree = megabytes > 0 ? TreeOf(megabytes) : fs::path();
    if (tree.empty()) {
        std::fprintf(stderr, "iso_build: cannot make the %llu MB tree\n", (unsigned long long)megabytes);
        return 1;
    }
    const Listing files = ListTree(tree);
    const std::string ourImage = tree.string() + "-ours.iso", peerImage = tree.string() + "-xorriso.iso";
    return JudgeMedian(PairedRunCount(3), {{"xorriso -as mkisofs", 1.0}}, [&] {
        std::uintmax_t ourBytes = 0, peerBytes = 0;
        const ProcessCost ours =
            BuildAndCheck(SelfCommand("--ours", tree.string(), ourImage), ourImage, files, &ourBytes);
        const ProcessCost theirs = BuildAndCheck("xorriso -as mkisofs -quiet -R -J -o " + Quoted(peerImage) + " " +
                                                     Quoted(tree.string()),
                                                 peerImage, files, &peerBytes);
        std::printf("tree %llu MB in %zu files, images %ju and %ju bytes\n", (unsigned long long)megabytes,
                    files.size(), ourBytes, peerBytes);
        const double ratio = PrintPair("disc-device library", ours, "xorriso -as mkisofs", theirs);
        if (!ours.ok || !theirs.ok)
            std::fprintf(stderr, "iso_build: a side failed or its image lacks files of the tree\n");
        return PairedRun{ours.ok && theirs.ok, {ratio}};
    });
}
