// What the ripping benchmarks share: the cached 10-minute audio-CD image
// (made once by the disc fixture script) and the timing of a piece of work.
#pragma once

#include "platform/com/Module.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

// The folder of the image (build/bench-cache/NAME, one track per minute of
// the seconds), made when missing; empty when it could not be made.
inline std::string LongImageFolder(const char* source, const std::string& name = "rip_wav", int seconds = 600)
{
    std::string folder = com::ProgramFolder() + "../bench-cache/" + name;
    std::string script = std::string(source) + "/tests/fixtures/make_disc_fixtures.sh";
    if (!std::filesystem::exists(folder + "/long.cue") &&
        std::system(("'" + script + "' '" + folder + "' --long " + std::to_string(seconds)).c_str()) != 0)
        return std::string();
    return folder;
}

// Seconds the work took; *ok is cleared when it failed.
inline double TimeOf(const std::function<bool()>& work, bool* ok)
{
    auto start = std::chrono::steady_clock::now();
    *ok = work() && *ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
