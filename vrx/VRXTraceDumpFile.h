// The file of the trace's dump context: sends trace output to standard
// error in pieces of at most 1000 bytes a line.
#pragma once

#include <string>

class CFileTrace {
public:
    // Sends text the way a debugger output channel takes it.
    static void Write(const char* text);
    // Writes through the installed dump file; dropped when none is installed.
    static void WriteInstalled(const char* text);
    // The pieces Write sends, in order (each already ends as it is sent).
    static std::string Chunk(const char* text);
};

void InstallTraceDumpFile();
void RemoveTraceDumpFile();
bool IsTraceDumpFileInstalled();
