/*
 * Wraps descriptor calls so that callers get whole results: reads and writes loop until done, and
 * a sync that is not supported counts as done. The functions that take a path open it through the
 * regular-file check, work on that descriptor and close it. Full syncs go through one replaceable
 * call, and an earlier errno is kept across the close that follows.
 */
#include "platform/win/FileIo.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<SyncCall> g_sync{::fsync};

} // namespace

// errno is looked at only after a failed call; fsync gives EINVAL for a descriptor that cannot be
// synced.
bool SyncDescriptor(int fd)
{
    return g_sync.load()(fd) == 0 || errno == EINVAL;
}

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes 0 bytes sets no errno, so one is set here for the caller.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& data)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        data.append(buf, static_cast<std::size_t>(n));
    }
}

bool FileHolds(const std::string& path, const void* data, std::size_t size)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st;
    std::string held;
    // The first size check spares reading a file of another length; the second covers a change
    // during the read and keeps memcmp within the bytes held.
    const bool same = ::fstat(fd, &st) == 0 && static_cast<std::size_t>(st.st_size) == size && ReadAll(fd, held) &&
                      held.size() == size && (size == 0 || std::memcmp(held.data(), data, size) == 0);
    ::close(fd);
    return same;
}

int OpenRegularFile(const std::string& path, int flags, mode_t mode)
{
    // O_NONBLOCK keeps a FIFO without a peer from holding the open.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    // Checked on the open descriptor, not the path, so the file tested is the one returned.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool IsReadableRegularFile(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

bool SyncFileAt(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = SyncDescriptor(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

bool StartWriteBackAt(const std::string& path)
{
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // Offset 0 with length 0 covers the whole file; the call starts the writing and does not wait
    // for its end.
    const bool started = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0 || errno == EINVAL ||
                         errno == ENOSYS || errno == ESPIPE;
    const int error = errno;
    ::close(fd);
    errno = error;
    return started;
}

bool SyncAndClose(int fd)
{
    const bool synced = SyncDescriptor(fd);
    const int error = errno;
    // A close error is reported only when the sync succeeded; otherwise the sync's errno stands.
    if (::close(fd) != 0 && synced)
        return false;
    errno = error;
    return synced;
}

bool SyncAndClose(std::FILE* file)
{
    const bool flushed = std::fflush(file) == 0;
    const int error = errno;
    // After a failed flush the sync is skipped, but the stream is still closed below and the
    // flush's errno reported.
    const bool synced = flushed && SyncDescriptor(::fileno(file));
    const int syncError = errno;
    if (std::fclose(file) != 0 && synced)
        return false;
    errno = flushed ? syncError : error;
    return synced;
}

SyncCall SetSyncCall(SyncCall call)
{
    return g_sync.exchange(call);
}
