// Fixtures of the disc-device tests: image-backed drives, a data tree with
// the names that trouble disc formats, tones made by sox, and listings of ISO
// images by xorriso and isoinfo.
#pragma once

#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace discfixtures {

struct CommandResult {
    int status = -1;
    std::string output;
};

inline CommandResult Run(const std::string& command) {
    CommandResult result;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return result;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) result.output.append(buffer, n);
    result.status = pclose(p);
    return result;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Points the library at these image drives only (no real drive is touched).
inline void UseImageDrives(const std::string& entries) {
    std::string value = entries.empty() ? "noscan" : "noscan;" + entries;
    setenv("MELODARA_IMAGE_DRIVES", value.c_str(), 1);
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

using ::SmallFileSystem;

// A tree of nested folders, a long and non-ASCII names, an empty folder and a
// 0-byte file. Returns the relative paths of its files with their bytes, and
// of its folders with an empty marker.
struct DataTree {
    std::map<std::string, std::string> files;
    std::set<std::string> folders;
};

inline DataTree MakeDataTree(const std::string& root) {
    DataTree t;
    std::string noise;
    for (uint32_t i = 0; i < 300000; ++i) noise += char((i * 7919u) % 251u);
    std::string longName = std::string(90, 'l') + "-long.txt";
    t.files = {
        {"a/b/c/deep.txt", "deep inside\n"},
        {"a/noise.bin", noise},
        {"zero.bin", ""},
        {"Canción ñandú été.txt", "acentos\n"},
        {"a/" + longName, "long\n"},
    };
    t.folders = {"a", "a/b", "a/b/c", "empty"};
    for (const auto& [rel, bytes] : t.files) WriteFile(root + "/" + rel, bytes);
    std::filesystem::create_directories(root + "/empty");
    return t;
}

// Paths below the root in an ISO image, as xorriso sees them (Rock Ridge).
inline std::set<std::string> XorrisoPaths(const std::string& iso) {
    CommandResult r = Run("xorriso -local_charset UTF-8 -indev " + Quote(iso) + " -find / 2>/dev/null");
    std::set<std::string> paths;
    size_t pos = 0;
    while ((pos = r.output.find("'/", pos)) != std::string::npos) {
        size_t end = r.output.find("'\n", pos + 1);
        if (end == std::string::npos) break;
        std::string p = r.output.substr(pos + 2, end - pos - 2);
        if (!p.empty()) paths.insert(p);
        pos = end + 2;
    }
    return paths;
}

// Paths below the root in the Joliet tree, as isoinfo lists them (without
// the file version ";1"); isoinfo knows 8-bit charsets only, so the names
// of the fixture stay within Latin-1.
inline std::set<std::string> JolietPaths(const std::string& iso) {
    CommandResult r = Run("isoinfo -J -j iso8859-1 -l -i " + Quote(iso) + " | iconv -f ISO-8859-1 -t UTF-8");
    std::set<std::string> paths;
    std::string dir;
    size_t pos = 0;
    while (pos < r.output.size()) {
        size_t end = r.output.find('\n', pos);
        if (end == std::string::npos) end = r.output.size();
        std::string line = r.output.substr(pos, end - pos);
        pos = end + 1;
        const std::string head = "Directory listing of /";
        if (line.rfind(head, 0) == 0) { dir = line.substr(head.size()); continue; }
        size_t name = line.find("]  ");
        if (name == std::string::npos) continue;
        std::string n = line.substr(name + 3);
        while (!n.empty() && n.back() == ' ') n.pop_back();
        if (n.size() > 2 && n.compare(n.size() - 2, 2, ";1") == 0) n.resize(n.size() - 2);  // file version
        if (n != "." && n != "..") paths.insert(dir + n);
    }
    return paths;
}

// All paths (files and folders) of a data tree.
inline std::set<std::string> AllPaths(const DataTree& t) {
    std::set<std::string> all(t.folders.begin(), t.folders.end());
    for (const auto& [rel, bytes] : t.files) all.insert(rel);
    return all;
}

// Extracts the image's files with xorriso into dir.
inline bool ExtractIso(const std::string& iso, const std::string& dir) {
    return Run("xorriso -osirrox on -local_charset UTF-8 -indev " + Quote(iso) + " -extract / " + Quote(dir)).status == 0;
}

// A stereo 44.1 kHz 16-bit WAV of a tone.
inline bool MakeTone(const std::string& path, double seconds, int frequency) {
    return Run("sox -r 44100 -c 2 -b 16 -n " + Quote(path) + " synth " + std::to_string(seconds) + " sine " +
               std::to_string(frequency) + " vol 0.5").status == 0;
}

// The PCM bytes of a WAV as CD audio (sox strips the header).
inline std::string RawSamples(const std::string& wav) {
    return Run("sox " + Quote(wav) + " -t raw -r 44100 -c 2 -b 16 -e signed -L -").output;
}

}  // namespace discfixtures
