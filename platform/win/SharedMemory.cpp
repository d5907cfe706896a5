#include "platform/win/SharedMemory.h"

#include "platform/win/FileIo.h"
#include "platform/win/RuntimeDir.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Found { Usable, Created, Stale, Foreign };

// A fresh object name: the block's name, the user and a random part.
std::string NewShmName(const std::string& name)
{
    std::string out = "/";
    for (unsigned char c : name)
        out += (c == '/' || c < 0x21) ? '_' : static_cast<char>(c);
    std::random_device random;
    char suffix[20];
    std::snprintf(suffix, sizeof(suffix), ".%08x%08x", random(), random());
    return out + "." + std::to_string(::getuid()) + suffix;
}

// The object name the lock file holds, or empty.
std::string ReadShmName(int fd)
{
    char buf[256];
    ssize_t n = ::pread(fd, buf, sizeof(buf) - 1, 0);
    if (n <= 1 || buf[0] != '/')
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

void WriteShmName(int fd, const std::string& shmName)
{
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, shmName.data(), shmName.size(), 0) < 0)
        return; // the next first user picks a name of its own
}

// Opens the object of the name: made anew, or one that exists and is ours,
// private and of the size. One of ours of another size (a crash before it
// was sized) is stale; one of another user is foreign.
Found OpenObject(const std::string& shmName, std::size_t size, int& fd)
{
    fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0)
        return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? Found::Created : Found::Stale;
    if (errno != EEXIST)
        return Found::Foreign;
    fd = ::shm_open(shmName.c_str(), O_RDWR, 0600);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return Found::Foreign;
    return static_cast<std::size_t>(st.st_size) == size ? Found::Usable : Found::Stale;
}

// Whether the object of the name is one of this user's.
bool IsOurs(const std::string& shmName)
{
    const int fd = ::shm_open(shmName.c_str(), O_RDONLY, 0);
    struct stat st;
    const bool ours = fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
    if (fd >= 0)
        ::close(fd);
    return ours;
}

int OpenLockFile(const std::string& name, const char* extension, int operation)
{
    std::string path = RuntimeObjectPath(name, extension);
    int fd = path.empty() ? -1 : OpenRegularFile(path, O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, operation) != 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

} // namespace

HRESULT CSharedMemoryObject::Open(const std::string& name, std::size_t size, bool& existed)
{
    if (m_view || name.empty() || size == 0)
        return E_FAIL;
    // Opening and closing happen alone under the init lock; users hold the
    // lock file shared, so the last one to close finds it free.
    m_initFd = OpenLockFile(name, ".shm.init", LOCK_EX);
    m_lockFd = m_initFd < 0 ? -1 : OpenLockFile(name, ".shm.lock", LOCK_SH);
    if (m_lockFd >= 0)
        RemoveLeftover();
    HRESULT hr = m_lockFd < 0 ? E_FAIL : OpenLocked(name, size, existed);
    if (m_initFd >= 0)
        ::flock(m_initFd, LOCK_UN);
    if (FAILED(hr))
        CloseLocks();
    return hr;
}

// With no other user holding the lock file, an object it names was left
// by a user that was killed: it goes, and this user makes the block anew.
// Converting the lock may drop it, so the shared lock is taken again.
void CSharedMemoryObject::RemoveLeftover()
{
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        const std::string shmName = ReadShmName(m_lockFd);
        if (!shmName.empty() && IsOurs(shmName))
            ::shm_unlink(shmName.c_str());
    }
    ::flock(m_lockFd, LOCK_SH);
}

HRESULT CSharedMemoryObject::OpenLocked(const std::string& name, std::size_t size, bool& existed)
{
    std::string shmName = ReadShmName(m_lockFd);
    if (shmName.empty())
        shmName = NewShmName(name);
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = -1;
        Found found = OpenObject(shmName, size, fd);
        void* view = MAP_FAILED;
        if (found == Found::Usable || found == Found::Created)
            view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (fd >= 0)
            ::close(fd);
        if (view != MAP_FAILED) {
            WriteShmName(m_lockFd, shmName);
            existed = found == Found::Usable;
            m_shmName = shmName;
            m_view = view;
            m_size = size;
            return S_OK;
        }
        // No live user can be mapping an object of the wrong size: it goes.
        // Another user's object cannot be removed: a name of our own then.
        if (found == Found::Foreign)
            shmName = NewShmName(name);
        else
            ::shm_unlink(shmName.c_str());
    }
    return E_FAIL;
}

void CSharedMemoryObject::Close()
{
    if (!m_view)
        return;
    ::munmap(m_view, m_size);
    m_view = nullptr;
    m_size = 0;
    ::flock(m_initFd, LOCK_EX);
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        ::shm_unlink(m_shmName.c_str());
    CloseLocks();
}

void CSharedMemoryObject::CloseLocks()
{
    for (int* fd : {&m_lockFd, &m_initFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
