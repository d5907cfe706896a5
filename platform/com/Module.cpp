#include "platform/com/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <link.h>

namespace {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define MELODARA_KEEP_FFMPEG_MAPPED
// Under the sanitizers FFmpeg's libraries stay mapped once a module has
// brought them in: ThreadSanitizer stops the process when a library that one
// of its suppressions names is unloaded, and LeakSanitizer reports what an
// unloaded library's data pointed at as leaked, with no name to suppress.
int KeepFFmpegMapped(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "/libav") || std::strstr(name, "/libsw")))
        ::dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
#endif
} // namespace

HMODULE LoadLibraryA(const char* path)
{
    if (!path || !*path)
        return nullptr;
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
#ifdef MELODARA_KEEP_FFMPEG_MAPPED
    if (module)
        ::dl_iterate_phdr(&KeepFFmpegMapped, nullptr);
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
