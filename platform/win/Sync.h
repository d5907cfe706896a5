// Locks, events and the tick count the program's threads meet on.
#pragma once

#include "platform/win/WinTypes.h"

#include <condition_variable>
#include <mutex>

// A recursive lock, as a Windows critical section is.
class CCriticalSection {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }
    // Lockable names, so std::lock_guard and std::unique_lock take it.
    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    std::recursive_mutex m_mutex;
};

// Holds a critical section for the length of a scope.
class CAutoLock {
public:
    explicit CAutoLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CAutoLock() { m_cs.Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCriticalSection& m_cs;
};

// A manual-reset or auto-reset event.
class CEvent {
public:
    explicit CEvent(bool manualReset = false, bool initiallySet = false)
        : m_manual(manualReset), m_set(initiallySet) {}
    void Set();
    void Reset();
    bool IsSet() const;
    // WAIT_OBJECT_0 when the event was set within the time, else WAIT_TIMEOUT.
    DWORD Wait(DWORD milliseconds = INFINITE);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_manual;
    bool m_set;
};

// Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows tick.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD milliseconds);
