// The program's own file and the names of its named objects.
#pragma once

#include <string>

// Full path of the running program file.
const std::string& GetProgramFilePath();
// The program file's name with extension, as found on disk.
std::string GetProgramFileName();
// Global-name prefix + the program file name in lower case + suffix
// (the single-instance mutex, the trace mutex). The prefix is empty: named
// objects live in the user's private runtime folder.
std::string GetGlobalObjectName(const std::string& suffix);
