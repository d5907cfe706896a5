/*
 * Writes bytes to a file through a raw descriptor that it owns until Close gives it up to be
 * synced and closed.
 */
#include "platform/audiofile/FileSink.h"

#include "platform/win/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace audiofile {

FileSink::FileSink(const std::string& path) : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
{
}

FileSink::~FileSink()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileSink::Put(const uint8_t* data, std::size_t size)
{
    return WriteAll(m_fd, data, size);
}

int64_t FileSink::Seek(int64_t offset, int whence)
{
    return ::lseek(m_fd, off_t(offset), whence);
}

int64_t FileSink::Size() const
{
    struct stat st;
    return ::fstat(m_fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool FileSink::Close()
{
    const int fd = m_fd;
    // Cleared first, so that the destructor does not close the same number again, by then perhaps
    // another file's.
    m_fd = -1;
    return SyncAndClose(fd);
}

} // namespace audiofile
