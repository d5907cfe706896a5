/*
 * Gives fixed answers about the system, and reads the program's own path from a /proc link into a
 * cache shared under a lock.
 */
#include "vrx/VRXSystemInfo.h"

#include <climits>
#include <mutex>
#include <unistd.h>

std::string GetOwnImagePath()
{
    // Filled on the first successful lookup; a failed one is tried again.
    static std::mutex mutex;
    static std::string cache;
    std::lock_guard<std::mutex> lock(mutex);
    if (cache.empty()) {
        char buf[PATH_MAX];
        // readlink adds no terminating null, so the length returned marks the end.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
        if (n > 0)
            cache.assign(buf, static_cast<size_t>(n));
    }
    return cache;
}

BOOL IsWindowsXP()
{
    return FALSE;
}

BOOL IsRemoteSession()
{
    return FALSE;
}

std::string GetGlobalNamePrefix()
{
    return {};
}

DWORD GetPlatformId()
{
    return VER_PLATFORM_WIN32_NT;
}
