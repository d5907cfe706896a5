#include "platform/audiofile/Id3v1Tail.h"

#include "platform/win/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

Id3v1Tail Id3v1Tail::Read(const std::string& path)
{
    Id3v1Tail tail;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in || in.tellg() < static_cast<std::streamoff>(kSize))
        return tail;
    in.seekg(-static_cast<std::streamoff>(kSize), std::ios::end);
    std::array<std::uint8_t, kSize> read{};
    if (in.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(kSize)))
        tail.bytes = read;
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
