/*
 * Maps shell folder ids to Linux folders. GetShellFolderPath picks a source for each id: the
 * user-dirs file through GetXdgUserDir, a base-directory variable through GetXdgBaseFolder, or a
 * fixed path. Both helpers rest on GetHomeFolder for their defaults. An empty string means "not
 * configured" throughout and becomes E_FAIL only at the end. The environment and the file are read
 * anew on each call that needs them.
 */
#include "platform/win/SpecialFolders.h"

#include "platform/win/FileIo.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sstream>
#include <unistd.h>

namespace {

// Leaves an empty path empty; otherwise a folder that is not configured would turn into the root
// folder.
std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// One value of the user-dirs file: XDG_<NAME>_DIR="$HOME/Music" (quoted,
// a leading $HOME/ allowed, backslash escapes).
bool ParseUserDirLine(const std::string& line, const std::string& key, std::string& value)
{
    size_t start = line.find_first_not_of(" \t");
    // A match also proves that the line is at least as long as the key and its indent, so the
    // compare at pos below cannot throw.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
        return false;
    size_t pos = start + key.size();
    if (line.compare(pos, 2, "=\"") != 0)
        return false;
    pos += 2;
    std::string raw;
    for (; pos < line.size() && line[pos] != '"'; ++pos) {
        // Takes the character after a backslash as it is, so an escaped quote does not end the
        // value.
        if (line[pos] == '\\' && pos + 1 < line.size())
            ++pos;
        raw += line[pos];
    }
    // With home "/home/u", "$HOME/Music" loses its first 5 characters and becomes "/home/u/Music".
    // Other relative values are refused.
    if (raw.rfind("$HOME", 0) == 0)
        raw = GetHomeFolder() + raw.substr(5);
    else if (raw.empty() || raw[0] != '/')
        return false;
    value = raw;
    return true;
}

} // namespace

std::string GetHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home).substr(0, std::string(home).find_last_not_of('/') + 1);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/";
}

std::string GetXdgBaseFolder(const char* variable, const char* homeFallback)
{
    const char* value = std::getenv(variable);
    if (value && *value == '/')
        return WithSlash(value);
    return WithSlash(GetHomeFolder() + "/" + homeFallback);
}

// The user-dirs file is opened only as a regular file: a FIFO in its place
// reads as no file, where its open would hold the program for ever.
std::string GetXdgUserDir(const char* name)
{
    std::string text;
    if (const int fd = OpenRegularFile(GetXdgBaseFolder("XDG_CONFIG_HOME", ".config") + "user-dirs.dirs", O_RDONLY);
        fd >= 0) {
        // A read that fails part way counts as no file, so half a line is never parsed.
        if (!ReadAll(fd, text))
            text.clear();
        ::close(fd);
    }
    std::istringstream in(text);
    std::string key = std::string("XDG_") + name + "_DIR";
    std::string line, value;
    // value changes only when a line parses, so the last well-formed line for the key wins.
    while (std::getline(in, line))
        ParseUserDirLine(line, key, value);
    return WithSlash(value);
}

HRESULT GetShellFolderPath(int folderId, std::string& path)
{
    path.clear();
    // Drops the flag bits: 0x801A, CSIDL_APPDATA with CSIDL_FLAG_CREATE, becomes 0x001A.
    switch (folderId & ~CSIDL_FLAG_MASK) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY:
        path = GetXdgUserDir("DESKTOP");
        // Desktop and documents have a default under the home folder; music, videos, pictures and
        // the public share stay empty and fail below.
        if (path.empty())
            path = GetHomeFolder() + "/Desktop/";
        break;
    case CSIDL_PERSONAL:
        path = GetXdgUserDir("DOCUMENTS");
        if (path.empty())
            path = WithSlash(GetHomeFolder());
        break;
    case CSIDL_MYMUSIC: path = GetXdgUserDir("MUSIC"); break;
    case CSIDL_MYVIDEO: path = GetXdgUserDir("VIDEOS"); break;
    case CSIDL_MYPICTURES: path = GetXdgUserDir("PICTURES"); break;
    case CSIDL_COMMON_DOCUMENTS: path = GetXdgUserDir("PUBLICSHARE"); break;
    case CSIDL_APPDATA: path = GetXdgBaseFolder("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_LOCAL_APPDATA: path = GetXdgBaseFolder("XDG_STATE_HOME", ".local/state"); break;
    case CSIDL_COMMON_APPDATA: path = "/var/lib/"; break;
    case CSIDL_COMMON_MUSIC:
    case CSIDL_COMMON_PICTURES:
    case CSIDL_COMMON_VIDEO:
        // Known ids with no folder here, kept apart from the unknown ids that give E_INVALIDARG.
        return E_FAIL;
    default:
        return E_INVALIDARG;
    }
    return path.empty() ? E_FAIL : S_OK;
}
