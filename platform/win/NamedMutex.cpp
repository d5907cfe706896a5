/*
 * Takes two locks in a fixed order, first the in-process mutex and then the flock, and gives them
 * back in reverse. The flock belongs to the open file, which all threads using the object share,
 * so alone it would not keep them apart. m_count needs no atomic, because only the owner, holding
 * m_local, touches it.
 */
#include "platform/win/NamedMutex.h"

#include "platform/win/RuntimeDir.h"
#include "platform/win/Sync.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CNamedMutex::~CNamedMutex()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

BOOL CNamedMutex::Create(const std::string& name)
{
    if (m_fd >= 0)
        return TRUE;
    std::string path = RuntimeObjectPath(name, ".lock");
    if (path.empty())
        return FALSE;
    // Non-blocking, so that a FIFO planted under the name cannot hang the
    // open; only a regular file is taken as the lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st{};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        fd = -1;
    }
    m_fd = fd;
    return m_fd >= 0;
}

DWORD CNamedMutex::Wait(DWORD milliseconds)
{
    if (m_fd < 0)
        return WAIT_FAILED;
    // Must come before try_lock, which a thread may not call on a std::mutex it already holds.
    if (OwnedByThisThread()) {
        ++m_count;
        return WAIT_OBJECT_0;
    }
    bool forever = milliseconds == INFINITE;
    ULONGLONG deadline = GetTickCount64() + milliseconds;
    auto timeLeft = [&] { return forever || GetTickCount64() < deadline; };
    // Polled rather than timed locks: both sides share one deadline.
    while (!m_local.try_lock()) {
        if (!timeLeft())
            return WAIT_TIMEOUT;
        Sleep(1);
    }
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_owner = std::this_thread::get_id();
            m_count = 1;
            return WAIT_OBJECT_0;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || !timeLeft())
            break;
        Sleep(2);
    }
    m_local.unlock();
    return WAIT_TIMEOUT;
}

BOOL CNamedMutex::Release()
{
    if (m_fd < 0 || !OwnedByThisThread())
        return FALSE;
    if (--m_count > 0)
        return TRUE;
    // Cleared while both locks are still held; done later, it could wipe out the next owner's id.
    m_owner = std::thread::id();
    ::flock(m_fd, LOCK_UN);
    m_local.unlock();
    return TRUE;
}
