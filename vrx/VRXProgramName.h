// The program file's name and the names of its named objects.
#pragma once

#include <string>

// The program file's name with extension, as found on disk.
std::string GetProgramFileName();
// Global-name prefix + the program file name in lower case + suffix
// (the single-instance mutex, the trace mutex, the shared block).
std::string GetGlobalObjectName(const std::string& suffix);
