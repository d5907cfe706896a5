/*
 * Matches names with POSIX fnmatch after escaping the brackets and backslashes it would treat as
 * special, and tries a pattern ending in ".*" again without that ending.
 */
#include "platform/win/Wildcard.h"

#include <fnmatch.h>

namespace {

// Brackets and backslashes are plain characters in a Windows pattern.
bool Match(const std::string& pattern, const std::string& name)
{
    std::string escaped;
    for (char c : pattern) {
        if (c == '[' || c == ']' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return ::fnmatch(escaped.c_str(), name.c_str(), 0) == 0;
}

} // namespace

bool MatchWildcard(const std::string& pattern, const std::string& name)
{
    if (Match(pattern, name))
        return true;
    size_t n = pattern.size();
    // For "readme" the pattern "readme.*" fails at first, then matches as "readme".
    return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && Match(pattern.substr(0, n - 2), name);
}

bool HasWildcard(const std::string& text)
{
    return text.find_first_of("*?") != std::string::npos;
}
