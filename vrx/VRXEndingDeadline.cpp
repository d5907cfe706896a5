/*
 * Runs a single countdown on its own thread that ends the process unless Cancel comes first.
 * Start, Cancel and Count share m_cancelled under m_mutex; a Cancel before Start keeps the thread
 * from starting at all.
 */
#include "vrx/VRXEndingDeadline.h"

#include "vrx/VRXTrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

void CVRXEndingDeadline::Start(unsigned milliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable() || m_cancelled)
        return;
    m_thread = std::thread([this, milliseconds] { Count(milliseconds); });
}

void CVRXEndingDeadline::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_changed.notify_all();
    // Joined after the lock is released: Count must take the mutex again to leave its wait.
    if (m_thread.joinable())
        m_thread.join();
}

void CVRXEndingDeadline::Count(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_cancelled; }))
        return;
    const char* text = "the cancelled jobs did not come to rest in time: the program ends without them; the next "
                       "start finishes or removes what they were writing";
    theTrace.Trace(0xFFFFFFFF, "CVRXEndingDeadline: %s\n", text);
    std::fprintf(stderr, "melodara: %s\n", text);
    std::fflush(stderr);
    std::_Exit(1);
}
