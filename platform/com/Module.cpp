#include "platform/com/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace {
// Under ThreadSanitizer a module, and the libraries it brought in, stay
// mapped after FreeLibrary: the sanitizer stops the process when a library
// that one of its suppressions names (FFmpeg's) is unloaded.
#ifdef __SANITIZE_THREAD__
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif
} // namespace

HMODULE LoadLibraryA(const char* path)
{
    if (!path || !*path)
        return nullptr;
    return static_cast<HMODULE>(::dlopen(path, RTLD_NOW | RTLD_LOCAL | kKeepMapped));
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
