#include "vrx/VRXProgramName.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <unistd.h>

const std::string& GetProgramFilePath()
{
    static const std::string path = [] {
        char buf[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

std::string GetProgramFileName()
{
    const std::string& path = GetProgramFilePath();
    return path.substr(path.find_last_of('/') + 1);
}

std::string GetGlobalObjectName(const std::string& suffix)
{
    std::string name = GetProgramFileName();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name + suffix;
}
