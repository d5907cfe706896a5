// A mutex shared by the processes of one user: an flock lock on a file in
// the private runtime folder, plus an in-process lock so that the threads
// of one process exclude each other too.
#pragma once

#include "platform/win/WinTypes.h"

#include <mutex>
#include <string>

class CNamedMutex {
public:
    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Opens (creating when missing) the lock file of the name; TRUE on success.
    BOOL Create(const std::string& name);
    BOOL IsCreated() const { return m_fd >= 0; }

    // WAIT_OBJECT_0 when acquired within the time, WAIT_TIMEOUT otherwise,
    // WAIT_FAILED when not created.
    DWORD Wait(DWORD milliseconds);
    void Release();

private:
    int m_fd = -1;
    std::mutex m_local;
};
