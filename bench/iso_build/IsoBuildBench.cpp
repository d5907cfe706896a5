// iso_build [MB]: builds a file tree of about MB megabytes (default 500) in a
// temporary folder, writes it to an ISO image through the disc-device library
// (a file tree burnt to an image-backed writer) and with
// "xorriso -as mkisofs -R -J" run directly, best of two runs each, and prints the times and
// "ratio <ours/xorriso>" as its last line.
#include "platform/discdevice/Dravix.h"

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Files of 1 to 4 MB in nested folders, filled by a fast generator so that
// compression or sparse files play no part.
void MakeTree(const fs::path& root, uint64_t bytes) {
    uint64_t state = 88172645463325252ull, written = 0;
    std::vector<uint64_t> block(1 << 17);
    for (int n = 0; written < bytes; ++n) {
        fs::path folder = root / ("d" + std::to_string(n % 7)) / ("e" + std::to_string(n % 5));
        fs::create_directories(folder);
        std::ofstream out(folder / ("file" + std::to_string(n) + ".bin"), std::ios::binary);
        uint64_t size = (1 + n % 4) << 20;
        for (uint64_t done = 0; done < size; done += block.size() * 8) {
            for (uint64_t& w : block) {
                state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                w = state;
            }
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 8));
        }
        written += size;
    }
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Ours(const fs::path& tree, const fs::path& image) {
    fs::remove(image);
    setenv("MELODARA_IMAGE_DRIVES", ("noscan;writer:" + image.string()).c_str(), 1);
    char et[1024];
    uint32_t se = 0;
    CDB_FAILURE_INFORMATION fail;
    auto start = std::chrono::steady_clock::now();
    DRAVIX_HANDLE treeHandle = nullptr, drive = nullptr;
    int en = Dravix_FileTree_Create(&treeHandle, et, sizeof et, &se, nullptr, nullptr, 1, 0, 0, 1);
    for (const auto& entry : fs::directory_iterator(tree))
        if (en == EN_SUCCESS)
            en = Dravix_FileTree_AddItem(treeHandle, et, sizeof et, &se, entry.path().c_str(), nullptr, DRAVIX_ITEM_FROM_PATH, nullptr);
    if (en == EN_SUCCESS)
        en = Dravix_CdvdBurnerGrabber_Create(&drive, et, sizeof et, &se, &fail, nullptr, nullptr, 1, 0, 0, 0, DRAVIX_OPEN_USE);
    if (en == EN_SUCCESS)
        en = Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(drive, et, sizeof et, &se, &fail, treeHandle, 1, 0, 0, 1, 5);
    double elapsed = Seconds(start);
    Dravix_Close(&drive);
    Dravix_Close(&treeHandle);
    if (en != EN_SUCCESS) {
        std::fprintf(stderr, "iso_build: the library failed: %s (%s)\n", Dravix_ErrorName(en), et);
        std::exit(1);
    }
    return elapsed;
}

// Runs xorriso itself (no shell between) and times it from its start to its
// end, as Ours times the library from its first call to its last.
double Xorriso(const fs::path& tree, const fs::path& image) {
    fs::remove(image);
    std::vector<std::string> args{"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", image.string(), tree.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    bool ok = posix_spawnp(&pid, "xorriso", &actions, nullptr, argv.data(), environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    double elapsed = Seconds(start);
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) {
        std::fprintf(stderr, "iso_build: xorriso failed\n");
        std::exit(1);
    }
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 500;
    std::string pattern = (fs::temp_directory_path() / "iso_build.XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    fs::path dir = pattern;
    MakeTree(dir / "tree", megabytes << 20);
    double ours = 1e9, theirs = 1e9;
    for (int run = 0; run < 2; ++run) {
        ours = std::min(ours, Ours(dir / "tree", dir / "ours.iso"));
        theirs = std::min(theirs, Xorriso(dir / "tree", dir / "xorriso.iso"));
    }
    std::printf("tree %llu MB, image %llu bytes\n", static_cast<unsigned long long>(megabytes),
                static_cast<unsigned long long>(fs::file_size(dir / "ours.iso")));
    std::printf("ours %.3f s, xorriso %.3f s\n", ours, theirs);
    fs::remove_all(dir);
    std::printf("ratio %.3f\n", ours / theirs);
    return 0;
}
