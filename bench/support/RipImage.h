// What the disc benchmarks share: the cached audio-CD images (made once by
// the disc fixture script) and the timing of a piece of work.
#pragma once

#include "platform/com/Module.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// The folder of an image of that many seconds, one track per minute
// (build/bench-cache/image-SECONDS, long.cue and long.bin), made when
// missing; empty when it could not be made.
inline std::string LongImageFolder(const char* source, int seconds)
{
    std::string folder = com::ProgramFolder() + "../bench-cache/image-" + std::to_string(seconds);
    std::string script = std::string(source) + "/tests/fixtures/make_disc_fixtures.sh";
    if (!std::filesystem::exists(folder + "/long.cue") &&
        std::system(("'" + script + "' '" + folder + "' --long " + std::to_string(seconds)).c_str()) != 0)
        return std::string();
    return folder;
}

// The image of the seconds the benchmark's first argument gives, else of
// the default length; empty when it could not be made.
inline std::string ImageFolderOf(const char* source, int argc, char** argv, int defaultSeconds)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : defaultSeconds;
    return seconds > 0 ? LongImageFolder(source, seconds) : std::string();
}

// Seconds the work took; *ok is cleared when it failed.
inline double TimeOf(const std::function<bool()>& work, bool* ok)
{
    auto start = std::chrono::steady_clock::now();
    *ok = work() && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
