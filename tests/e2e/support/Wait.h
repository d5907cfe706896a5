// Waits for a condition with a bound, looking again every 50 ms: true when
// it held in time. The bounds of these tests are generous: the machine may
// be busy.
#pragma once

#include <chrono>
#include <thread>

namespace e2e {

// What a test waits for a window or a file of the program at most.
constexpr int kWaitMs = 60000;

template <typename Condition>
bool WaitUntil(Condition condition, int limitMs = kWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace e2e
