// The per-user private runtime folder that holds the program's named
// objects (locks, sockets): $XDG_RUNTIME_DIR/melodara/, mode 0700.
#pragma once

#include <string>

// The folder with a trailing "/", created when missing; empty when no
// private folder could be had (one that is not ours or not 0700 is refused).
std::string GetUserRuntimeDir();

// A named object's name turned into a file name inside that folder:
// "/" and control characters become "_".
std::string RuntimeObjectPath(const std::string& name, const char* extension);
