// Opens a file, folder or URL with the desktop's default handler, or starts
// a program with parameters.
#pragma once

#include <string>
#include <vector>

// Starts xdg-open with the target as its only argument (no shell, no
// command line to interpret). A target that begins with "-" is passed as
// "./-..." so it cannot be taken for an option. True when the handler was
// started; it runs on its own and is reaped in the background.
bool ShellOpen(const std::string& target);

// Starts the program at path (no shell, no arguments) in the working
// folder (empty: this process's); true when it was started.
bool StartProgram(const std::string& path, const std::string& workingFolder);

// Splits a parameter text into arguments by the Windows command-line rules:
// blanks and tabs separate, double quotes group, 2n backslashes before a
// quote give n backslashes and a quote that groups, 2n+1 give n and a
// literal quote, "" inside a group is a literal quote, other backslashes
// are literal.
std::vector<std::string> SplitCommandLine(const std::string& parameters);

// The "open" verb on a program or document with parameters: an executable
// file (a path with a slash, or a name found on PATH) is started directly
// with the split parameters as its arguments; anything else (an address, a
// document) goes to ShellOpen and the parameters are not used. False when
// nothing could be started.
bool ShellRun(const std::string& file, const std::string& parameters);
