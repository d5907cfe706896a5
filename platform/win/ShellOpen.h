// Opens a file, folder or URL with the desktop's default handler.
#pragma once

#include <string>

// Starts xdg-open with the target as its only argument (no shell, no
// command line to interpret). A target that begins with "-" is passed as
// "./-..." so it cannot be taken for an option. True when the handler was
// started; it runs on its own and is reaped in the background.
bool ShellOpen(const std::string& target);

// Starts the program at path (no shell, no arguments) in the working
// folder (empty: this process's); true when it was started.
bool StartProgram(const std::string& path, const std::string& workingFolder);
