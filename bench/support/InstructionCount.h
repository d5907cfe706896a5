// The instructions a whole process runs in user space, counted by
// valgrind's callgrind: the same figure for the same binary, input and
// environment whatever else the machine does, where the CPU time of the
// same work moves by a tenth from run to run on a shared machine. A
// benchmark whose sides do the same work in the same library (within a
// percent) can judge only by this count. The process runs some fifty times
// slower under valgrind, so a short input does.
#pragma once

#include "bench/support/ProcessCost.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// True when valgrind can be run.
inline bool CanCountInstructions()
{
    return std::system("valgrind --version >/dev/null 2>&1") == 0;
}

// The instructions of the command (a program and its arguments, quoted
// for the shell: valgrind runs the program itself, so the count is the
// program's own), 0 when it failed or gave no count.
inline double InstructionsOf(const std::string& command)
{
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("instructions-" + std::to_string(::getpid()) + ".out")).string();
    const bool ran = std::system(("valgrind --tool=callgrind --callgrind-out-file=" + Quoted(out) + " " + command +
                                  " >/dev/null 2>&1").c_str()) == 0;
    double count = 0;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            count = std::atof(line.c_str() + line.find(':') + 1);
    std::filesystem::remove(out);
    return ran ? count : 0;
}
