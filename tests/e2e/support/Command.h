// Runs an outside program (xdotool, ffprobe, the program itself) with an
// argument vector, no shell, and a bound on its time.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct CommandResult {
    int exitCode = -1; // -1: it did not end in time (it was killed) or did not start
    std::string output; // standard output
    std::string errors; // standard error
};

CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs = 30000);

// Replaces the process with the program the argument vector names (found
// on PATH); ends the process with 127 when it cannot.
[[noreturn]] void ExecArgv(const std::vector<std::string>& argv);

// The standard output of a command that has to work; empty when it failed.
std::string CommandText(const std::vector<std::string>& argv, int timeoutMs = 30000);

} // namespace e2e
