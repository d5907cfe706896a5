// Reads of the files below a folder, slowed to a rate: a disc image that
// reads as slowly as a drive, for the end-to-end cases that need a job to be
// still running when they act on it. A case preloads it into the program
// (LD_PRELOAD) with SLOW_READS_BELOW naming the folder and
// SLOW_READS_BYTES_PER_SECOND the rate; other files read as ever. With
// SLOW_READS_FAIL_AFTER naming a byte, a read() or pread() of such a file
// stops short of that byte and one from there on fails with EIO, as a
// damaged disk's does part-way through a file.
// With SLOW_STATS_MILLISECONDS, each link status (lstat) below the folder
// takes as long: a folder's walk as slow as one on a network mount that
// hangs.
// Both the plain and the 64-bit calls are defined here: the headers must
// not turn one into the other.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// What is open below the folder; never destroyed, as the program's last
// closes come after the globals have gone.
struct Slowed {
    std::mutex lock;
    std::set<int> descriptors;
    std::set<FILE*> streams;
};

Slowed& Tracked()
{
    static Slowed* tracked = new Slowed;
    return *tracked;
}

template <typename Call>
Call Next(const char* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

bool IsSlowed(const char* path)
{
    const char* below = std::getenv("SLOW_READS_BELOW");
    return below && *below && path && std::strncmp(path, below, std::strlen(below)) == 0;
}

// As long as the bytes take at the rate.
void Pause(size_t bytes)
{
    const char* rate = std::getenv("SLOW_READS_BYTES_PER_SECOND");
    const long perSecond = rate ? std::atol(rate) : 0;
    if (perSecond <= 0)
        return;
    const long long nanoseconds = static_cast<long long>(bytes) * 1000000000LL / perSecond;
    timespec pause{static_cast<time_t>(nanoseconds / 1000000000LL), static_cast<long>(nanoseconds % 1000000000LL)};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

// Cuts count to the bytes before SLOW_READS_FAIL_AFTER; false when the
// read starts at that byte or beyond.
bool ReadableBefore(long long at, size_t& count)
{
    const char* failAfter = std::getenv("SLOW_READS_FAIL_AFTER");
    if (!failAfter || !*failAfter)
        return true;
    const long long end = std::atoll(failAfter);
    if (at < 0 || at >= end)
        return false;
    count = std::min(count, static_cast<size_t>(end - at));
    return true;
}

void PauseStatus(const char* path)
{
    const char* each = std::getenv("SLOW_STATS_MILLISECONDS");
    const long milliseconds = each && IsSlowed(path) ? std::atol(each) : 0;
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (milliseconds > 0 && nanosleep(&pause, &pause) != 0) {
    }
}

template <typename Handle>
std::set<Handle>& Set(Slowed& slowed);
template <>
std::set<int>& Set(Slowed& slowed)
{
    return slowed.descriptors;
}
template <>
std::set<FILE*>& Set(Slowed& slowed)
{
    return slowed.streams;
}

template <typename Handle>
bool IsSlowedHandle(Handle handle)
{
    Slowed& slowed = Tracked();
    std::lock_guard<std::mutex> lock(slowed.lock);
    return Set<Handle>(slowed).count(handle) != 0;
}

template <typename Handle>
Handle Opened(Handle handle, bool opened, const char* path)
{
    if (opened && IsSlowed(path)) {
        Slowed& slowed = Tracked();
        std::lock_guard<std::mutex> lock(slowed.lock);
        Set<Handle>(slowed).insert(handle);
    }
    return handle;
}

template <typename Handle>
void Closed(Handle handle)
{
    Slowed& slowed = Tracked();
    std::lock_guard<std::mutex> lock(slowed.lock);
    Set<Handle>(slowed).erase(handle);
}

mode_t ModeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

constexpr char kOpen[] = "open", kOpen64[] = "open64", kFopen[] = "fopen", kFopen64[] = "fopen64",
               kPread[] = "pread", kPread64[] = "pread64";

// The call of the name that comes after this library, its result tracked.
template <const char* Name>
int OpenNext(const char* path, int flags, mode_t mode)
{
    static const auto next = Next<int (*)(const char*, int, ...)>(Name);
    const int fd = next(path, flags, mode);
    return Opened(fd, fd >= 0, path);
}

template <const char* Name>
FILE* FopenNext(const char* path, const char* mode)
{
    static const auto next = Next<FILE* (*)(const char*, const char*)>(Name);
    FILE* stream = next(path, mode);
    return Opened(stream, stream != nullptr, path);
}

template <const char* Name, typename Offset>
ssize_t PreadNext(int fd, void* buffer, size_t count, Offset offset)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t, Offset)>(Name);
    if (IsSlowedHandle(fd)) {
        Pause(count);
        if (!ReadableBefore(offset, count)) {
            errno = EIO;
            return -1;
        }
    }
    return next(fd, buffer, count, offset);
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenNext<kOpen>(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    return OpenNext<kOpen64>(path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    return FopenNext<kFopen>(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    return FopenNext<kFopen64>(path, mode);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    if (IsSlowedHandle(fd)) {
        Pause(count);
        if (!ReadableBefore(lseek(fd, 0, SEEK_CUR), count)) {
            errno = EIO;
            return -1;
        }
    }
    return next(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    return PreadNext<kPread>(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    return PreadNext<kPread64>(fd, buffer, count, offset);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    static const auto next = Next<size_t (*)(void*, size_t, size_t, FILE*)>("fread");
    if (IsSlowedHandle(stream))
        Pause(size * count);
    return next(buffer, size, count, stream);
}

int lstat(const char* __restrict path, struct stat* __restrict status) noexcept
{
    static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
    PauseStatus(path);
    return next(path, status);
}

int lstat64(const char* __restrict path, struct stat64* __restrict status) noexcept
{
    static const auto next = Next<int (*)(const char*, struct stat64*)>("lstat64");
    PauseStatus(path);
    return next(path, status);
}

int close(int fd)
{
    Closed(fd);
    static const auto next = Next<int (*)(int)>("close");
    return next(fd);
}

int fclose(FILE* stream)
{
    Closed(stream);
    static const auto next = Next<int (*)(FILE*)>("fclose");
    return next(stream);
}

} // extern "C"
