// What the tests of the universal source and the players share: the video fixtures of
// tests/fixtures/make_video_fixtures.sh, the program folder with the filter
// modules, and a graph run free to its end with its outputs counted.
#pragma once

#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"

#include <cstdlib>
#include <string>

inline std::string VideoFile(const std::string& name)
{
    static const std::string folder = MakeFixtureFolder("make_video_fixtures.sh", "video-fixtures");
    return folder.empty() ? std::string() : folder + "/" + name;
}

inline std::string BuildFolder()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    return dir ? dir : com::ProgramFolder() + "..";
}

// The program's filter modules and the stock classes, for every test.
inline void UseProgramModules()
{
    CDSLibFiltersManager::SetProgramFolder(BuildFolder() + "/app");
    dshow::RegisterStockClasses();
}

// ffprobe's count of the decoded frames of the first video stream.
inline long ProbeFrameCount(const std::string& path)
{
    return std::atol(CommandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                   "stream=nb_read_frames -of default=nw=1:nk=1 '" + path + "'")
                         .c_str());
}
