/*
 * Implements an event as a flag under a mutex with a condition variable, plus a steady-clock tick
 * count and sleep.
 */
#include "platform/win/Sync.h"

#include <chrono>
#include <thread>

void CEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_set = true;
    }
    if (m_manual)
        m_cond.notify_all();
    else
        m_cond.notify_one();
}

void CEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
}

bool CEvent::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_set;
}

DWORD CEvent::Wait(DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Testing the flag covers both spurious wake-ups and a Set that came before the wait.
    auto ready = [this] { return m_set; };
    if (milliseconds == INFINITE)
        m_cond.wait(lock, ready);
    else if (!m_cond.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
        return WAIT_TIMEOUT;
    // Cleared under the lock that saw it set, so one Set releases at most one waiter.
    if (!m_manual)
        m_set = false;
    return WAIT_OBJECT_0;
}

ULONGLONG GetTickCount64()
{
    using namespace std::chrono;
    return static_cast<ULONGLONG>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits: 2^32 + 5 gives 5.
    return static_cast<DWORD>(GetTickCount64());
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
