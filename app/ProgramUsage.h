// What "melodara --help" and "melodara --version" print. Both answer at
// once and end the process, with or without a display and whether or not
// an instance runs: they never reach the start-up or the hand-over.
#pragma once

#include <string>

// The usage: arguments, environment and the folders settings and data live
// in, as the environment names them now.
std::string ProgramUsage(const std::string& programName);
// The product name and its version.
std::string ProgramVersion();
// When argument 1 asks for the usage ("--help", "-h") or the version
// ("--version"), prints it on standard output and returns true.
bool PrintInformationOption(int argc, char** argv);
