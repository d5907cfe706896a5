/*
 * Keeps each version block as one flat byte image in a process-wide map keyed by resolved path,
 * and answers the Win32-style queries from it. Registration flattens the block once; a caller then
 * asks for the size, has the image copied into a buffer at least that large, and queries the copy
 * without touching the map again. The writer and the query code share the layout only through
 * their offsets, so a change to one needs the same change in the other.
 */
#include "platform/win/VersionInfo.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <map>
#include <mutex>
#include <strings.h>

namespace {

// A block in memory: DWORD total size, the fixed part, DWORD count of
// translations and the translations, then "path\0value\0" per string, then
// an empty path.
std::vector<BYTE> Serialise(const VersionBlock& block)
{
    // Four bytes are held back for the total, known only at the end. With one translation the
    // strings start at 4 + 52 + 4 + 4 = 64.
    std::vector<BYTE> out(sizeof(DWORD));
    auto append = [&out](const void* p, size_t n) {
        const BYTE* b = static_cast<const BYTE*>(p);
        out.insert(out.end(), b, b + n);
    };
    append(&block.fixed, sizeof(block.fixed));
    DWORD count = static_cast<DWORD>(block.translations.size());
    append(&count, sizeof(count));
    for (const auto& [language, codePage] : block.translations) {
        append(&language, sizeof(WORD));
        append(&codePage, sizeof(WORD));
    }
    for (const VersionString& s : block.strings) {
        char path[32];
        // Sixteen characters, eight hex digits, a backslash and the zero make 26 bytes, which fit
        // the buffer.
        std::snprintf(path, sizeof(path), "\\StringFileInfo\\%04x%04x\\", s.language, s.codePage);
        std::string key = path + s.key;
        append(key.c_str(), key.size() + 1);
        append(s.value.c_str(), s.value.size() + 1);
    }
    out.push_back(0);
    DWORD total = static_cast<DWORD>(out.size());
    std::memcpy(out.data(), &total, sizeof(total));
    return out;
}

// Registration and lookup both key by this result, so a symlink and its target reach the same
// block. A path that does not resolve, such as a bare module name, stays as given and still
// matches itself.
std::string Canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string BaseName(const std::string& path)
{
    return path.substr(path.find_last_of('/') + 1);
}

struct Blocks {
    std::mutex mutex;
    std::map<std::string, std::vector<BYTE>> byPath;
};

// Built on the first call, so a registration made during static initialisation finds the map
// ready.
Blocks& Registered()
{
    static Blocks blocks;
    return blocks;
}

std::string LoadedObject(const char* name)
{
    struct Search {
        const char* name;
        std::string found;
    } search{name, {}};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // An object listed without a name is passed over; returning 1 ends the walk at the
            // first match.
            if (info->dlpi_name && *info->dlpi_name && BaseName(info->dlpi_name) == s->name) {
                s->found = info->dlpi_name;
                return 1;
            }
            return 0;
        },
        &search);
    return search.found.empty() ? std::string() : Canonical(search.found);
}

} // namespace

void RegisterVersionBlock(const std::string& modulePath, const VersionBlock& block)
{
    Blocks& blocks = Registered();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    blocks.byPath[Canonical(modulePath)] = Serialise(block);
}

void RegisterProgramVersionBlock(const VersionBlock& block)
{
    RegisterVersionBlock(FindModuleFile(nullptr), block);
}

std::string FindModuleFile(const char* moduleName)
{
    if (!moduleName)
        return Canonical("/proc/self/exe");
    if (!*moduleName)
        return {};
    {
        // A registered block wins over a loaded object of the same name. The lock is released
        // before the loaded objects are walked.
        Blocks& blocks = Registered();
        std::lock_guard<std::mutex> lock(blocks.mutex);
        for (const auto& entry : blocks.byPath)
            if (::strcasecmp(BaseName(entry.first).c_str(), moduleName) == 0)
                return entry.first;
    }
    return LoadedObject(moduleName);
}

DWORD GetFileVersionInfoSize(const char* path, DWORD* handle)
{
    if (handle)
        *handle = 0;
    if (!path)
        return 0;
    Blocks& blocks = Registered();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    auto it = blocks.byPath.find(Canonical(path));
    return it == blocks.byPath.end() ? 0 : static_cast<DWORD>(it->second.size());
}

BOOL GetFileVersionInfo(const char* path, DWORD, DWORD size, void* data)
{
    if (!path || !data)
        return FALSE;
    Blocks& blocks = Registered();
    std::lock_guard<std::mutex> lock(blocks.mutex);
    auto it = blocks.byPath.find(Canonical(path));
    // A buffer that is too small gets nothing, not a cut copy. The lock is not held since the size
    // call, so a larger block registered in between also ends here.
    if (it == blocks.byPath.end() || size < it->second.size())
        return FALSE;
    std::memcpy(data, it->second.data(), it->second.size());
    return TRUE;
}

// The pointers given back lead into the caller's block and last only as long as it does.
BOOL VerQueryValue(const void* block, const char* subBlock, void** buffer, UINT* length)
{
    if (!block || !subBlock || !buffer || !length)
        return FALSE;
    const BYTE* base = static_cast<const BYTE*>(block);
    DWORD total = 0, count = 0;
    std::memcpy(&total, base, sizeof(total));
    const BYTE* fixed = base + sizeof(DWORD);
    const BYTE* translations = fixed + sizeof(VS_FIXEDFILEINFO) + sizeof(DWORD);
    std::memcpy(&count, fixed + sizeof(VS_FIXEDFILEINFO), sizeof(count));
    if (std::strcmp(subBlock, "\\") == 0) {
        *buffer = const_cast<BYTE*>(fixed);
        *length = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (::strcasecmp(subBlock, "\\VarFileInfo\\Translation") == 0) {
        *buffer = const_cast<BYTE*>(translations);
        *length = count * 4;
        return count > 0;
    }
    const char* p = reinterpret_cast<const char*>(translations + count * 4);
    const char* end = reinterpret_cast<const char*>(base + total);
    // The empty path written last stops the walk.
    while (p < end && *p) {
        const char* value = p + std::strlen(p) + 1;
        if (::strcasecmp(p, subBlock) == 0) {
            *buffer = const_cast<char*>(value);
            *length = static_cast<UINT>(std::strlen(value) + 1);
            return TRUE;
        }
        p = value + std::strlen(value) + 1;
    }
    return FALSE;
}
