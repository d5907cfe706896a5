// The fixtures of tests/fixtures/make_detector_fixtures.sh (tagged audio
// files, an MPEG program stream, an MP4 file, damaged files), and what
// ffprobe reports of a stream.
#pragma once

#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"

#include <cstdlib>
#include <string>

inline std::string DetectorFile(const std::string& name)
{
    static const std::string folder = MakeFixtureFolder("make_detector_fixtures.sh", "detector-fixtures");
    return folder.empty() ? std::string() : folder + "/" + name;
}

// One entry of a stream ("a:0", "v:0") as ffprobe prints it; empty when absent.
inline std::string ProbeEntry(const std::string& path, const std::string& stream, const std::string& entry)
{
    std::string out = CommandOutput("ffprobe -v error -select_streams " + stream + " -show_entries stream=" + entry +
                                    " -of default=nw=1:nk=1 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out.substr(0, out.find('\n'));
}

inline double ProbeNumber(const std::string& path, const std::string& stream, const std::string& entry)
{
    return std::atof(ProbeEntry(path, stream, entry).c_str());
}
