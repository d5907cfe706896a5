/*
 * Works on paths as text and on the files behind them. The helpers at the top split paths, match
 * patterns and keep the process-wide list of reserved names; the CVRXFileTool methods and the free
 * functions build on them. Most methods hold no state, but MakeUniqueFileName and ReleaseFileName
 * share the reserved names under one mutex. GetFolderPath asks the shell first and falls back to a
 * table of parent folders and localized names.
 */
#include "vrx/VRXFileTool.h"

#include "platform/win/FileIo.h"

#include "platform/win/ErrorText.h"
#include "platform/win/LocaleInfo.h"
#include "platform/win/LocalTime.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/StringTable.h"
#include "platform/win/Wildcard.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The comma expression registers the texts while the program's static objects are set up and then
// yields true; the constant only gives the call a place to run.
const bool kStrings = (RegisterStringTable({
                           {30017, "KB"},
                           {30213, "KB"},
                           {30214, "MB"},
                           {30215, "GB"},
                           {30308, "Mi Música"},
                           {30272, "Mi video"},
                           {30273, "Mis Imágenes"},
                           {30276, "Mi Música"},
                           {30275, "Mis Imágenes"},
                           {30274, "Mi video"},
                       }),
                       true);

struct SplitPath {
    std::string folder;
    std::string name;
    std::string extension;
};

// The C library's rule: the folder up to the last separator (kept), the
// extension from the last dot of the remaining name (kept).
SplitPath Split(const std::string& path)
{
    // "/a/b.tar.gz" gives "/a/", "b.tar" and ".gz". A name that starts with its only dot, such as
    // "/a/.rc", gives an empty name and the extension ".rc".
    SplitPath parts;
    size_t slash = path.find_last_of('/');
    parts.folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    parts.name = dot == std::string::npos ? file : file.substr(0, dot);
    parts.extension = dot == std::string::npos ? "" : file.substr(dot);
    return parts;
}

std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// Path without its trailing separators (the root stays "/").
std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool StatPath(const std::string& path, struct stat& st)
{
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The position of the last "." of the final element, npos when none.
size_t ExtensionPos(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last "/" belongs to a folder, so "/a.b/c" has no extension.
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
}

bool RemoveEntry(const std::string& path)
{
    std::error_code ec;
    // A symbolic link is removed itself, not what it points to, and a path that is already gone is
    // no error.
    std::filesystem::remove_all(path, ec);
    return !ec;
}

// Wildcards count only in the last element; the folder part is taken literally.
std::vector<std::string> MatchingEntries(const std::string& pattern)
{
    std::vector<std::string> entries;
    SplitPath parts = Split(pattern);
    std::string mask = parts.name + parts.extension;
    if (!HasWildcard(mask)) {
        struct stat st;
        // lstat looks at the link itself, so a link whose target is gone can still be found and
        // removed.
        if (::lstat(WithoutSlash(pattern).c_str(), &st) == 0)
            entries.push_back(WithoutSlash(pattern));
        return entries;
    }
    DIR* dir = ::opendir(parts.folder.empty() ? "." : parts.folder.c_str());
    if (!dir)
        return entries;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != ".." && MatchWildcard(mask, name))
            entries.push_back(parts.folder + name);
    }
    ::closedir(dir);
    // readdir gives no fixed order; sorting makes the order in which Remove works predictable.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Full paths promised to callers, whether or not a file stands there yet. Names that differ only
// in case count as the same. The methods do not lock: the caller holds the mutex across the check
// and the change that follows from it.
struct ReservedNames {
    std::mutex mutex;
    std::vector<std::string> names;

    static auto SameAs(const std::string& path)
    {
        return [&path](const std::string& n) { return ::strcasecmp(n.c_str(), path.c_str()) == 0; };
    }
    bool Contains(const std::string& path)
    {
        return std::any_of(names.begin(), names.end(), SameAs(path));
    }
    void Release(const std::string& path)
    {
        names.erase(std::remove_if(names.begin(), names.end(), SameAs(path)), names.end());
    }
};

ReservedNames& Reserved()
{
    static ReservedNames r;
    return r;
}

// Puts the number into the format's "%d"; other text stays literal.
std::string NumberText(const std::string& format, int n)
{
    std::string text = format;
    size_t pos = text.find("%d");
    if (pos != std::string::npos)
        text.replace(pos, 2, std::to_string(n));
    return text;
}

// Strips "(digits)" from the end of the name; the number found, or 1 when
// the name ends in ")" without a digits-only pair, or 0.
int StripNumber(std::string& name)
{
    if (name.empty() || name.back() != ')')
        return 0;
    // Starts at the closing bracket and walks left over the digits. For "Song(7)" i goes from 6 to
    // 5, the digits are "7", the name becomes "Song" and 7 is returned. "Song()" also becomes
    // "Song" but gives 0, while "Song(a)" keeps its name and gives 1.
    size_t i = name.size() - 1;
    while (i > 0 && std::isdigit(static_cast<unsigned char>(name[i - 1])))
        --i;
    if (i == 0 || name[i - 1] != '(')
        return 1;
    std::string digits = name.substr(i, name.size() - 1 - i);
    name.erase(i - 1);
    return digits.empty() ? 0 : std::atoi(digits.c_str());
}

struct FolderFallback {
    int id;
    int parent;
    UINT nameId;
};

// Special folders the shell may not know, each with the folder it is placed in and the string id
// of its name. No parent has an entry of its own, so the recursion in GetFolderPath goes one level
// at most.
const FolderFallback kFallbacks[] = {
    {CSIDL_MYMUSIC, CSIDL_PERSONAL, 30308},
    {CSIDL_MYVIDEO, CSIDL_PERSONAL, 30272},
    {CSIDL_MYPICTURES, CSIDL_PERSONAL, 30273},
    {CSIDL_COMMON_MUSIC, CSIDL_COMMON_DOCUMENTS, 30276},
    {CSIDL_COMMON_PICTURES, CSIDL_COMMON_DOCUMENTS, 30275},
    {CSIDL_COMMON_VIDEO, CSIDL_COMMON_DOCUMENTS, 30274},
};

} // namespace

bool PathExists(const std::string& path)
{
    struct stat st;
    return StatPath(path, st);
}

bool IsFile(const std::string& path)
{
    struct stat st;
    return StatPath(path, st) && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return StatPath(path, st) && S_ISDIR(st.st_mode);
}

std::string GetFolderOfPath(const std::string& path)
{
    return CVRXFileTool::GetPathParts(path, 3);
}

std::string GetFileNameOfPath(const std::string& path)
{
    return CVRXFileTool::GetPathParts(path, 12);
}

std::string CVRXFileTool::GetPathParts(const std::string& path, int mask)
{
    if (mask <= 0 || mask > 15 || path.empty())
        return "";
    // The disk decides here: "/m/Album" splits into "/m/Album/" with no name when it is an
    // existing folder, but into "/m/" and "Album" otherwise.
    SplitPath parts = IsDirectory(path) ? SplitPath{WithSlash(path), "", ""} : Split(path);
    // Only the lowest and highest bits matter, and everything between them is included: mask 10
    // (folder and extension) has low 2 and high 8, so the name comes too. The drive bit adds no
    // text of its own. The range check above ensures that the loop finds a bit.
    int low = mask & -mask;
    int high = 8;
    while (!(mask & high))
        high >>= 1;
    std::string out;
    if (low <= PartFolder && high >= PartFolder)
        out += parts.folder;
    if (low <= PartName && high >= PartName)
        out += parts.name;
    if (high >= PartExtension)
        out += parts.extension;
    return out;
}

ULONGLONG CVRXFileTool::GetFileSize(const std::string& path)
{
    // Never opened: opening a FIFO waits for a writer that may never come.
    struct stat st;
    return StatPath(path, st) && S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
}

std::string CVRXFileTool::FormatSize(ULONGLONG size, BOOL scaled)
{
    char buf[64];
    if (scaled) {
        static const struct { ULONGLONG below; double unit; UINT text; } kScales[] = {
            {1ULL << 20, 1024.0, 30213}, {1ULL << 30, 1048576.0, 30214}, {1ULL << 40, 1073741824.0, 30215}};
        // The first scale whose limit lies above the size is used: 1536 gives 1.5 with the text of
        // 30213, and 1048576 gives 1.0 with that of 30214. From 1ULL << 40 on no scale fits and
        // the plain byte count is returned.
        for (const auto& s : kScales) {
            if (size < s.below) {
                std::snprintf(buf, sizeof(buf), "%.1f %s", size / s.unit, LoadModuleString(s.text).c_str());
                return buf;
            }
        }
        std::snprintf(buf, sizeof(buf), "%llu Byte", static_cast<unsigned long long>(size));
        return buf;
    }
    if (size == 0)
        return "0";
    // Whole units of 1024 plus one, so a small file never shows as 0: 1 byte gives 1, and 1500
    // bytes give 2.
    std::string number = std::to_string(size / 1024 + 1);
    std::string text;
    if (!GetNumberFormat(LOCALE_USER_DEFAULT | LOCALE_NOUSEROVERRIDE, number, text))
        text = number;
    std::string decimal = GetLocaleInfo(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL);
    // Cuts off the decimals that the locale's number format may have added, so "1.235,00" with a
    // decimal comma becomes "1.235". The search starts one character before the end.
    size_t cut = decimal.empty() || text.size() < 2 ? std::string::npos : text.rfind(decimal, text.size() - 2);
    if (cut != std::string::npos)
        text.erase(cut);
    return text + " " + LoadModuleString(30017);
}

std::string CVRXFileTool::GetFileSizeText(const std::string& path, BOOL scaled)
{
    return FormatSize(GetFileSize(path), scaled);
}

ULONGLONG CVRXFileTool::GetFolderSize(const std::string& folder, BOOL recursive, const std::stop_token& stop)
{
    std::string path = folder;
    // Each pass drops one "/" of a pair until no pair is left.
    for (size_t pos; (pos = path.find("//")) != std::string::npos;)
        path.erase(pos, 1);
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir)
        return 0;
    ULONGLONG total = 0;
    path = WithSlash(path);
    // The stop is tested before each entry is read, and sub-folders get the same token, so a deep
    // walk unwinds quickly and still closes every directory it opened.
    while (dirent* e = stop.stop_requested() ? nullptr : ::readdir(dir)) {
        std::string name = e->d_name;
        struct stat st;
        // lstat does not follow links, so linked files are not counted and a link back to a parent
        // folder cannot make the walk endless.
        if (name == "." || name == ".." || ::lstat((path + name).c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive)
                total += GetFolderSize(path + name, TRUE, stop);
        } else if (S_ISREG(st.st_mode)) {
            total += static_cast<ULONGLONG>(st.st_size);
        }
    }
    ::closedir(dir);
    return total;
}

LONGLONG CVRXFileTool::GetFileTime(const std::string& path)
{
    struct stat st;
    if (!StatPath(path, st))
        return 0;
    // Seconds become 100-ns units by the factor 10000000 and nanoseconds by dividing by 100: 1.5 s
    // after the Unix epoch adds 15000000.
    return kUnixEpochFileTime + static_cast<LONGLONG>(st.st_mtim.tv_sec) * 10000000LL + st.st_mtim.tv_nsec / 100;
}

BOOL CVRXFileTool::CreateFolder(const std::string& path)
{
    std::string folder = WithoutSlash(path);
    if (folder.empty())
        return FALSE;
    if (IsDirectory(folder))
        return TRUE;
    size_t slash = folder.find_last_of('/');
    // Parents are made first, by recursion. It stops at an existing folder, at a relative path's
    // first element, or just below the root, where slash is 0.
    if (slash != std::string::npos && slash > 0 && !CreateFolder(folder.substr(0, slash)))
        return FALSE;
    // mkdir also fails when someone else made the folder after the check above; the second look
    // counts that as success.
    return ::mkdir(folder.c_str(), 0777) == 0 || IsDirectory(folder);
}

int CreateFolderPath(const std::string& path)
{
    std::string folder = WithoutSlash(path);
    if (IsDirectory(folder) || ::mkdir(folder.c_str(), 0777) == 0)
        return 1;
    size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos)
        return 0;
    // A parent's 6 is turned into 0 here, so 6 is left for the folder the caller asked for.
    if (slash > 0 && CreateFolderPath(folder.substr(0, slash)) != 1)
        return 0;
    return ::mkdir(folder.c_str(), 0777) == 0 || IsDirectory(folder) ? 1 : 6;
}

BOOL CVRXFileTool::Remove(const std::string& pattern)
{
    std::vector<std::string> entries = MatchingEntries(pattern);
    // Entries removed before a failure stay removed; nothing is put back.
    for (const std::string& entry : entries) {
        if (!RemoveEntry(entry)) {
            theTrace.Trace(0xFFFFFFFF, "CVRXFileTool::Remove(%s) failed\n", entry.c_str());
            return FALSE;
        }
    }
    return !entries.empty();
}

std::string CVRXFileTool::GetShortPath(const std::string& path)
{
    return PathExists(path) ? path : "";
}

std::string CVRXFileTool::GetLongPath(const std::string& path)
{
    return PathExists(path) ? path : "";
}

std::string CVRXFileTool::GetTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // A relative $TMPDIR is passed over, since its meaning would change with the current folder.
    if (tmp && *tmp == '/' && CreateFolder(tmp))
        return WithSlash(tmp);
    return "/tmp/";
}

std::string CVRXFileTool::GetUniqueTempFileName(const char* extension, const char* folder, const char* prefix)
{
    std::string ext = extension ? extension : "tmp";
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    // The folder is joined as it stands, so a caller's folder must already end in "/".
    std::string base = (folder ? std::string(folder) : GetTempFolder()) + (prefix ? prefix : "CTT");
    for (unsigned long n = 1;; ++n) {
        std::string candidate = base + std::to_string(n) + "." + ext;
        // O_EXCL makes the check and the creation one step, so two processes cannot get the same
        // name.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a name already taken leads to the next number. Any other error, such as a missing
        // folder, would come back for every number and keep the loop running forever.
        if (errno != EEXIST)
            return "";
    }
}

HRESULT CVRXFileTool::MakeUniqueFileName(std::string& path, BOOL reserve, int highest, const char* numberFormat,
                                         BOOL stripNumber, BOOL continueNumber)
{
    if (path.empty())
        return E_INVALIDARG;
    ReservedNames& reserved = Reserved();
    // Held to the end, so that no other thread can reserve a name between the check and the entry
    // in the list.
    std::lock_guard<std::mutex> lock(reserved.mutex);
    // A free path is kept unchanged. Reservations are looked at only when reserve is set; without
    // it only the disk counts, and another caller may be given the same name.
    if (!PathExists(path)) {
        if (!reserve)
            return S_OK;
        if (!reserved.Contains(path)) {
            reserved.names.push_back(path);
            return S_OK;
        }
    }
    SplitPath parts = Split(path);
    int start = stripNumber ? StripNumber(parts.name) : 0;
    std::string format = numberFormat ? numberFormat : "(%d)";
    // With "/m/Song(3).mp3" taken, the defaults strip the "(3)" and try "/m/Song(1).mp3" first.
    // With continueNumber the count starts at 3, finds that taken and goes on to "/m/Song(4).mp3".
    // When no number up to highest is free, path keeps its value.
    for (int n = continueNumber ? start : 1; n <= highest; ++n) {
        std::string candidate = parts.folder + parts.name + NumberText(format, n) + parts.extension;
        if (PathExists(candidate) || (reserve && reserved.Contains(candidate)))
            continue;
        if (reserve)
            reserved.names.push_back(candidate);
        path = candidate;
        return S_OK;
    }
    return E_FAIL;
}

void CVRXFileTool::ReleaseFileName(const std::string& path)
{
    ReservedNames& reserved = Reserved();
    std::lock_guard<std::mutex> lock(reserved.mutex);
    reserved.Release(path);
}

HRESULT CVRXFileTool::GetFolderPath(HWND owner, int folderId, void* token, DWORD flags, std::string& path)
{
    bool create = (folderId & CSIDL_FLAG_CREATE) != 0;
    HRESULT hr = GetShellFolderPath(folderId, path);
    if (SUCCEEDED(hr)) {
        if (create)
            CreateFolder(path);
        return hr;
    }
    const FolderFallback* fallback = nullptr;
    // The flag bits are masked off, as the table holds bare ids.
    for (const FolderFallback& f : kFallbacks)
        if (f.id == (folderId & ~CSIDL_FLAG_MASK))
            fallback = &f;
    if (!fallback)
        return E_INVALIDARG;
    // The parent is asked for without the create flag; CreateFolder below makes it together with
    // the folder itself.
    hr = GetFolderPath(owner, fallback->parent, token, flags, path);
    if (FAILED(hr))
        return ReportError(theTrace, ".\\VRXFileTool.cpp", 428, hr);
    path += LoadModuleString(fallback->nameId) + "/";
    if (create)
        CreateFolder(path);
    return hr;
}

void CVRXFileTool::AddBackslash(std::string& path)
{
    path = WithSlash(path);
}

BOOL CVRXFileTool::AddExtension(std::string& path, const std::string& extension)
{
    // An extension already there is kept: "a.mp3" with "wav" stays "a.mp3". The dot is added when
    // the caller left it out.
    if (ExtensionPos(path) == std::string::npos)
        path += (extension.empty() || extension[0] == '.' ? "" : ".") + extension;
    return TRUE;
}

BOOL CVRXFileTool::Append(std::string& path, const std::string& name)
{
    // Leading separators of the name are dropped, so "/a" and "/b" give "/a/b" and the name can
    // never replace the path. With an empty path the result is relative.
    size_t skip = name.find_first_not_of('/');
    std::string rest = skip == std::string::npos ? "" : name.substr(skip);
    if (path.empty()) {
        path = rest;
        return TRUE;
    }
    path = WithSlash(path) + rest;
    return TRUE;
}

void CVRXFileTool::RemoveExtension(std::string& path)
{
    size_t dot = ExtensionPos(path);
    if (dot != std::string::npos)
        path.erase(dot);
}

BOOL CVRXFileTool::RemoveFileSpec(std::string& path)
{
    if (path.empty() || path == "/")
        return FALSE;
    // A trailing separator counts as a step of its own: "/a/b/" becomes "/a/b", then "/a", then
    // "/", where FALSE ends a loop that climbs up.
    if (path.back() == '/') {
        path = WithoutSlash(path);
        return TRUE;
    }
    size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
    return TRUE;
}

BOOL CVRXFileTool::RenameExtension(std::string& path, const std::string& extension)
{
    // The old extension must go first, because AddExtension leaves a path that has one alone. Only
    // the last one is replaced: "a.b.mp3" with "wav" gives "a.b.wav".
    RemoveExtension(path);
    return AddExtension(path, extension);
}

BOOL CVRXFileTool::StripToRoot(std::string& path)
{
    if (path.empty() || path[0] != '/')
        return FALSE;
    path = "/";
    return TRUE;
}

BOOL CVRXFileTool::ChangeFolder(std::string& path, const std::string& folder)
{
    // Empty when path is an existing folder, so such a path is refused and left unchanged.
    std::string name = GetFileNameOfPath(path);
    if (name.empty() || folder.empty())
        return FALSE;
    path = WithSlash(folder) + name;
    return TRUE;
}

void CVRXFileTool::WriteText(int fd, const char* text)
{
    if (!text || fd < 0)
        return;
    std::string out;
    for (const char* p = text; *p; ++p) {
        // A line end that already has its CR is not given a second one. The test for the first
        // character keeps p[-1] from reading before the text.
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            out += '\r';
        out += *p;
    }
    WriteAll(fd, out);
}

std::string ResolveShortcut(const std::string& path)
{
    if (path.empty())
        return "";
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec))
        return path;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec)
        return path;
    // A relative target counts from the link's own folder: "/a/b/link" pointing to "../c" gives
    // "/a/c". One link is followed, and the ".." is resolved on the text alone, without looking at
    // the disk.
    if (target.is_relative())
        target = std::filesystem::path(path).parent_path() / target;
    return target.lexically_normal().string();
}
