/*
 * Derives the program's file name and the object names built from it.
 */
#include "vrx/VRXProgramName.h"

#include "vrx/VRXSystemInfo.h"

#include <algorithm>
#include <cctype>

std::string GetProgramFileName()
{
    // Worked out once; with no slash in the path, npos + 1 wraps to 0 and the whole path is kept.
    static const std::string name = [] {
        std::string path = GetOwnImagePath();
        return path.substr(path.find_last_of('/') + 1);
    }();
    return name;
}

std::string GetGlobalObjectName(const std::string& suffix)
{
    std::string name = GetProgramFileName();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return GetGlobalNamePrefix() + name + suffix;
}
