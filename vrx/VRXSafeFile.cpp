/*
 * Wraps a file descriptor and keeps failures in m_error instead of throwing them. Open picks one
 * of two ways: a truncating create for writing goes through m_replace, which needs a commit, and
 * the rest opens the path directly. Reads, writes and seeks then use m_fd alike. Close, the
 * destructor and a new Open commit, while Abort drops a replacement; all of them end in
 * CloseDescriptor.
 */
#include "vrx/VRXSafeFile.h"

#include "platform/win/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int CauseOf(int osError)
{
    switch (osError) {
    case ENOENT: return CVRXFileError::fileNotFound;
    case ENOTDIR: case ENAMETOOLONG: case EISDIR: return CVRXFileError::badPath;
    case EMFILE: case ENFILE: return CVRXFileError::tooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: return CVRXFileError::accessDenied;
    case EBADF: return CVRXFileError::invalidFile;
    case EINVAL: case ESPIPE: return CVRXFileError::badSeek;
    case ENOSPC: case EDQUOT: return CVRXFileError::diskFull;
    case EIO: return CVRXFileError::hardIO;
    default: return CVRXFileError::genericException;
    }
}

int AccessFlags(UINT flags)
{
    if (flags & CVRXSafeFile::modeReadWrite)
        return O_RDWR;
    return (flags & CVRXSafeFile::modeWrite) ? O_WRONLY : O_RDONLY;
}

} // namespace

// A file still open is committed here, even during stack unwinding; call Abort first to drop a
// replacement.
CVRXSafeFile::~CVRXSafeFile()
{
    if (IsOpen())
        CloseDescriptor(true);
}

void CVRXSafeFile::Keep(int cause, int osError)
{
    m_error = CVRXFileError{cause, osError, m_path};
}

BOOL CVRXSafeFile::Open(const std::string& path, UINT flags, CVRXFileError* error)
{
    // Has to come before the two resets below: a failure while closing is recorded under the old
    // path, and the old m_writeFailed decides whether to commit.
    if (IsOpen())
        CloseDescriptor(true);
    m_path = path;
    m_writeFailed = false;
    bool replace = (flags & modeCreate) && !(flags & modeNoTruncate) && (flags & (modeWrite | modeReadWrite));
    if (replace) {
        // Gives errno a known value in case the replacement fails without setting it.
        errno = EINVAL;
        m_fd = SUCCEEDED(m_replace.Open(path)) ? m_replace.Descriptor() : -1; // errno tells why
    } else {
        int mode = AccessFlags(flags) | O_CLOEXEC | ((flags & modeCreate) ? O_CREAT : 0);
        m_fd = ::open(path.c_str(), mode, 0666);
    }
    if (m_fd >= 0)
        return TRUE;
    Keep(CauseOf(errno), errno);
    if (error)
        *error = *m_error;
    return FALSE;
}

LONGLONG CVRXSafeFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == end ? SEEK_END : (from == current ? SEEK_CUR : SEEK_SET);
    off_t pos = IsOpen() ? ::lseek(m_fd, static_cast<off_t>(offset), whence) : -1;
    if (pos < 0) {
        Keep(IsOpen() ? CauseOf(errno) : CVRXFileError::invalidFile, IsOpen() ? errno : EBADF);
        return -1;
    }
    return pos;
}

// Returns 0 both at the end of the file and on failure; only a failure records an error.
UINT CVRXSafeFile::Read(void* buffer, UINT count)
{
    ssize_t n = -1;
    if (IsOpen() && buffer) {
        do
            n = ::read(m_fd, buffer, count);
        while (n < 0 && errno == EINTR);
    }
    if (n < 0) {
        Keep(IsOpen() ? CauseOf(errno) : CVRXFileError::invalidFile, IsOpen() ? errno : EBADF);
        return 0;
    }
    return static_cast<UINT>(n);
}

void CVRXSafeFile::Write(const void* buffer, UINT count)
{
    const char* p = static_cast<const char*>(buffer);
    if (!IsOpen() || (!p && count > 0)) {
        Keep(CVRXFileError::invalidFile, EBADF);
        return;
    }
    if (!WriteAll(m_fd, p, count)) {
        // Makes a later close discard the replacement, so a partly written file is not committed.
        m_writeFailed = true;
        Keep(CauseOf(errno), errno);
    }
}

void CVRXSafeFile::Flush()
{
    if (!IsOpen() || ::fsync(m_fd) != 0)
        Keep(IsOpen() ? CauseOf(errno) : CVRXFileError::invalidFile, IsOpen() ? errno : EBADF);
}

void CVRXSafeFile::CloseDescriptor(bool commit)
{
    // The descriptor came from m_replace, so it is only forgotten here and not closed.
    if (m_replace.IsOpen()) {
        m_fd = -1;
        if (!commit || m_writeFailed) {
            m_replace.Discard();
            return;
        }
        HRESULT hr = m_replace.Commit();
        // The low word of the HRESULT is the error code: 0x80070005 gives 5.
        if (FAILED(hr))
            Keep(CVRXFileError::accessDenied, static_cast<int>(hr & 0xFFFF));
        return;
    }
    int fd = m_fd;
    // Reset before the close, so the descriptor is given up even when close reports an error.
    m_fd = -1;
    if (::close(fd) != 0 && commit)
        Keep(CauseOf(errno), errno);
}

void CVRXSafeFile::Close()
{
    if (!IsOpen()) {
        Keep(CVRXFileError::invalidFile, EBADF);
        return;
    }
    CloseDescriptor(true);
}

void CVRXSafeFile::Abort()
{
    if (IsOpen())
        CloseDescriptor(false);
}

// 0 is also the position at the start, so it does not by itself mean failure.
ULONGLONG CVRXSafeFile::GetPosition()
{
    off_t pos = IsOpen() ? ::lseek(m_fd, 0, SEEK_CUR) : -1;
    if (pos < 0) {
        Keep(IsOpen() ? CauseOf(errno) : CVRXFileError::invalidFile, IsOpen() ? errno : EBADF);
        return 0;
    }
    return static_cast<ULONGLONG>(pos);
}
