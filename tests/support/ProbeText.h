// What ffprobe prints for entries ("stream=codec_name", "format=duration",
// "format_tags=title") of a file, without the line end.
#pragma once

#include "support/CommandOutput.h"

#include <string>

inline std::string ProbeText(const std::string& path, const std::string& entries)
{
    std::string out =
        CommandOutput("ffprobe -v error -show_entries " + entries + " -of default=nw=1:nk=1 '" + path + "'");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
