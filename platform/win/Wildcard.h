// File-name wildcards with their Windows meaning: "*" any run, "?" one
// character, and a trailing ".*" also matches a name without a dot, so
// "*.*" matches every name.
#pragma once

#include <string>

bool MatchWildcard(const std::string& pattern, const std::string& name);
bool HasWildcard(const std::string& text);
