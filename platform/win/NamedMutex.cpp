#include "platform/win/NamedMutex.h"

#include "platform/win/RuntimeDir.h"
#include "platform/win/Sync.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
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
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return m_fd >= 0;
}

DWORD CNamedMutex::Wait(DWORD milliseconds)
{
    if (m_fd < 0)
        return WAIT_FAILED;
    ULONGLONG deadline = GetTickCount64() + milliseconds;
    bool forever = milliseconds == INFINITE;
    if (forever)
        m_local.lock();
    else if (!m_local.try_lock_for(std::chrono::milliseconds(milliseconds)))
        return WAIT_TIMEOUT;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return WAIT_OBJECT_0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (!forever && GetTickCount64() >= deadline)
            break;
        Sleep(2);
    }
    m_local.unlock();
    return WAIT_TIMEOUT;
}

void CNamedMutex::Release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    m_local.unlock();
}
