#include "platform/audiofile/Id3v1Tail.h"

#include "platform/win/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Id3v1Tail Id3v1Tail::Read(const std::string& path)
{
    Id3v1Tail tail;
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return tail;
    struct stat st {};
    std::array<std::uint8_t, kSize> read{};
    if (::fstat(fd, &st) == 0 && st.st_size >= off_t(kSize) &&
        ::pread(fd, read.data(), kSize, st.st_size - off_t(kSize)) == ssize_t(kSize))
        tail.bytes = read;
    ::close(fd);
    return tail;
}

bool Id3v1Tail::IsTag() const
{
    return std::memcmp(bytes.data(), "TAG", 3) == 0;
}

// The tail is on the disk before the file counts as tagged; a write or sync
// that fails takes back what it added, so the file stays as it was.
bool Id3v1Tail::AppendTo(const std::string& path) const
{
    const int fd = OpenRegularFile(path, O_WRONLY);
    if (fd < 0)
        return false;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const bool written = end >= 0 && WriteAll(fd, bytes.data(), kSize);
    const int writeError = errno;
    const bool synced = SyncAndClose(fd);
    if (written && synced)
        return true;
    const int error = written ? errno : writeError;
    if (end < 0 || ::truncate(path.c_str(), end) == 0)
        errno = error;
    return false;
}
