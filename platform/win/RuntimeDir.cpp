/*
 * Finds or makes the private folder for named objects and builds file paths in it. The base is
 * XDG_RUNTIME_DIR when that is private, otherwise a folder in /tmp named by user id, and an empty
 * string passes any failure up to the caller.
 */
#include "platform/win/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder we own, that is no link and that nobody else may enter.
bool IsPrivateFolder(const std::string& path)
{
    struct stat st;
    // lstat does not follow a link at the path, so S_ISDIR fails for it.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool MakePrivateFolder(const std::string& path)
{
    // A folder from an earlier run is normal, so EEXIST goes on to the same check as a new one.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateFolder(path);
}

std::string FindRuntimeDir()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string base;
    if (xdg && *xdg && IsPrivateFolder(xdg)) {
        base = xdg;
    } else {
        base = "/tmp/melodara-runtime-" + std::to_string(::getuid());
        if (!MakePrivateFolder(base))
            return {};
    }
    if (base.back() != '/')
        base += '/';
    std::string dir = base + "melodara";
    if (!MakePrivateFolder(dir))
        return {};
    return dir + "/";
}

} // namespace

std::string GetUserRuntimeDir()
{
    // Looked up each time: tests move XDG_RUNTIME_DIR between cases.
    return FindRuntimeDir();
}

std::string RuntimeObjectPath(const std::string& name, const char* extension)
{
    std::string dir = GetUserRuntimeDir();
    if (dir.empty())
        return {};
    std::string file;
    // "a/b" with ".lock" becomes "a_b.lock", which keeps the file directly in the folder.
    for (unsigned char c : name)
        file += (c == '/' || c < 0x20) ? '_' : static_cast<char>(c);
    return dir + file + extension;
}
