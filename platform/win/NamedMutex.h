// A mutex shared by the processes of one user: an flock lock on a file in
// the private runtime folder, plus an in-process lock so that the threads
// of one process exclude each other too. As a Win32 mutex it is owned by the
// thread that acquired it, which may acquire it again; only the owner
// releases it.
#pragma once

#include "platform/win/WinTypes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class CNamedMutex {
public:
    CNamedMutex() = default;
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // Opens (creating when missing) the lock file of the name; TRUE on success.
    BOOL Create(const std::string& name);
    BOOL IsCreated() const { return m_fd >= 0; }

    // WAIT_OBJECT_0 when acquired within the time (at once by the owner),
    // WAIT_TIMEOUT otherwise, WAIT_FAILED when not created.
    DWORD Wait(DWORD milliseconds);
    // Gives up one acquisition; FALSE when the calling thread is not the owner.
    BOOL Release();

private:
    bool OwnedByThisThread() const { return m_owner.load() == std::this_thread::get_id(); }

    int m_fd = -1;
    std::mutex m_local;
    std::atomic<std::thread::id> m_owner{};
    unsigned m_count = 0; // acquisitions by the owner

};
