#include "platform/com/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <link.h>
#include <mutex>
#include <string>
#include <vector>

namespace {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define MELODARA_KEEP_FFMPEG_MAPPED
// Under the sanitizers FFmpeg's libraries stay mapped once a module has
// brought them in: ThreadSanitizer stops the process when a library that one
// of its suppressions names is unloaded, and LeakSanitizer reports what an
// unloaded library's data pointed at as leaked, with no name to suppress.
// The names are gathered first and opened after the walk: a dlopen inside
// the walk's callback holds the loader's list while the sanitizer's own
// dlopen hook waits for it on another thread that loads a module.
int GatherFFmpegNames(dl_phdr_info* info, size_t, void* names)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "/libav") || std::strstr(name, "/libsw")))
        static_cast<std::vector<std::string>*>(names)->push_back(name);
    return 0;
}

// Loads and unloads take turns, so that the walk reads no name that another
// thread's load is writing (the sanitizer does not see the loader's own lock).
std::recursive_mutex g_loading;

void KeepFFmpegMapped()
{
    std::vector<std::string> names;
    ::dl_iterate_phdr(&GatherFFmpegNames, &names);
    for (const std::string& name : names)
        ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif
} // namespace

HMODULE LoadLibraryA(const char* path)
{
    if (!path || !*path)
        return nullptr;
#ifdef MELODARA_KEEP_FFMPEG_MAPPED
    std::lock_guard<std::recursive_mutex> lock(g_loading);
#endif
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
#ifdef MELODARA_KEEP_FFMPEG_MAPPED
    if (module)
        KeepFFmpegMapped();
#endif
    return static_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    if (!module || !name)
        return nullptr;
    return reinterpret_cast<FARPROC>(::dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module)
{
#ifdef MELODARA_KEEP_FFMPEG_MAPPED
    std::lock_guard<std::recursive_mutex> lock(g_loading);
#endif
    return module && ::dlclose(module) == 0;
}

namespace com {

std::string ProgramFolder()
{
    char path[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return {};
    std::string file(path, static_cast<std::size_t>(n));
    std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace com
