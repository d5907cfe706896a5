#include "platform/win/SharedMemory.h"

#include "platform/win/RuntimeDir.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Object names are global on the machine: make them per user.
std::string ShmName(const std::string& name)
{
    std::string out = "/";
    for (unsigned char c : name)
        out += (c == '/' || c < 0x21) ? '_' : static_cast<char>(c);
    return out + "." + std::to_string(::getuid());
}

// An object that is ours and private, once its creator has sized it.
bool WaitForSize(int fd, std::size_t size)
{
    for (int i = 0; i < 100; ++i) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
            return false;
        if (static_cast<std::size_t>(st.st_size) >= size)
            return true;
        ::usleep(1000);
    }
    return false;
}

} // namespace

HRESULT CSharedMemoryObject::Open(const std::string& name, std::size_t size, bool& existed)
{
    if (m_view || name.empty() || size == 0)
        return E_FAIL;
    // Users hold the lock file shared; the last one removes the object
    // holding it alone, so nobody opens an object that is going away.
    std::string lockPath = RuntimeObjectPath(name, ".shm.lock");
    if (lockPath.empty())
        return E_FAIL;
    m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return E_FAIL;
    m_shmName = ShmName(name);
    ::flock(m_lockFd, LOCK_SH);
    HRESULT hr = OpenLocked(size, existed);
    if (FAILED(hr)) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    return hr;
}

HRESULT CSharedMemoryObject::OpenLocked(std::size_t size, bool& existed)
{
    int fd = ::shm_open(m_shmName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    existed = fd < 0 && errno == EEXIST;
    if (existed)
        fd = ::shm_open(m_shmName.c_str(), O_RDWR, 0600);
    if (fd < 0)
        return E_FAIL;
    bool usable = existed ? WaitForSize(fd, size) : ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    void* view = usable ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    ::close(fd);
    if (view == MAP_FAILED) {
        if (!existed)
            ::shm_unlink(m_shmName.c_str());
        return E_FAIL;
    }
    m_view = view;
    m_size = size;
    return S_OK;
}

void CSharedMemoryObject::Close()
{
    if (!m_view)
        return;
    ::munmap(m_view, m_size);
    m_view = nullptr;
    m_size = 0;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        ::shm_unlink(m_shmName.c_str());
    ::close(m_lockFd);
    m_lockFd = -1;
}
