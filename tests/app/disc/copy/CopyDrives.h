// The image drives of the copy tests: a reader holding the sox-made audio CD
// (three tracks, a pregap before the second) and a writer whose disc is the
// file "w.img" of the folder.
#pragma once

#include "support/MediaFixtures.h"

#include <cstdlib>
#include <string>

// The reader's cue sheet, empty (and no drives) without the disc fixtures;
// a given source stands in for the fixture.
inline std::string UseCopyDrives(const std::string& folder, std::string source = "")
{
    if (source.empty()) source = DiscFile("plain.cue");
    if (source.empty()) return source;
    std::string drives = "noscan;reader:" + source + ";writer:" + folder + "/w.img";
    setenv("MELODARA_IMAGE_DRIVES", drives.c_str(), 1);
    return source;
}
