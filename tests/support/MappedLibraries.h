// Whether the running process has a shared object mapped whose file name
// contains the text (read from /proc/self/maps).
#pragma once

#include <fstream>
#include <string>

inline bool IsMapped(const std::string& fileNamePart)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(fileNamePart, slash) != std::string::npos)
            return true;
    }
    return false;
}
