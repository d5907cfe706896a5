/*
 * Keeps each window's timers in its record and fires those that are due. NextTimerDue gives the
 * wait until the earliest one, scheduleTimers passes it to the registered handler, and
 * RunDueTimers fires and then schedules again. Tick counts are 32-bit and wrap, so times are
 * compared by signed difference.
 */
#include "platform/ui/Window.h"

#include "platform/ui/WindowTable.h"
#include "platform/win/Sync.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

using namespace ui;

namespace {

void scheduleTimers()
{
    WindowTable& t = Windows();
    if (t.timerSchedule) {
        long next = NextTimerDue(GetTickCount());
        if (next >= 0)
            t.timerSchedule(static_cast<DWORD>(next));
    }
}

} // namespace

void SetTimerScheduleHandler(TimerScheduleHandler handler)
{
    Windows().timerSchedule = handler;
    scheduleTimers();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return 0;
    // Periods under 10 ms are raised to 10. Setting an id the window already has replaces that
    // timer and restarts its period.
    elapse = std::max<UINT>(elapse, 10);
    WindowTimer timer{id, elapse, GetTickCount() + elapse, proc};
    auto it = std::find_if(r->timers.begin(), r->timers.end(), [id](const WindowTimer& t) { return t.id == id; });
    if (it != r->timers.end())
        *it = timer;
    else
        r->timers.push_back(timer);
    scheduleTimers();
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    auto it = std::find_if(r->timers.begin(), r->timers.end(), [id](const WindowTimer& t) { return t.id == id; });
    if (it == r->timers.end())
        return FALSE;
    r->timers.erase(it);
    return TRUE;
}

long NextTimerDue(DWORD now)
{
    WindowTable& t = Windows();
    std::lock_guard<std::recursive_mutex> lock(t.mutex);
    long best = -1;
    for (const auto& [hwnd, r] : t.windows)
        for (const WindowTimer& timer : r->timers) {
            // Across the wrap, due 0x10 and now 0xFFFFFFF0 still give 32. An overdue timer gives
            // 0; -1 is left for no timer at all.
            long wait = std::max<long>(0, static_cast<std::int32_t>(timer.due - now));
            if (best < 0 || wait < best)
                best = wait;
        }
    return best;
}

int RunDueTimers(DWORD now)
{
    std::vector<std::pair<HWND, UINT_PTR>> due;
    {
        WindowTable& t = Windows();
        std::lock_guard<std::recursive_mutex> lock(t.mutex);
        for (const auto& [hwnd, r] : t.windows)
            for (const WindowTimer& timer : r->timers)
                if (static_cast<std::int32_t>(now - timer.due) >= 0)
                    due.emplace_back(hwnd, timer.id);
    }
    int fired = 0;
    // Callbacks run outside the lock above and may kill timers or destroy windows, so each pair is
    // looked up again.
    for (auto [hwnd, id] : due) {
        WindowRecord* r = FindWindowRecord(hwnd);
        if (!r)
            continue;
        auto it = std::find_if(r->timers.begin(), r->timers.end(), [id](const WindowTimer& t) { return t.id == id; });
        if (it == r->timers.end())
            continue;
        // Set before the call, which may invalidate the iterator. Missed periods are not made up:
        // due 100, period 10, now 135 fires once and is next due at 145.
        it->due = now + it->elapse;
        TIMERPROC proc = it->proc;
        ++fired;
        if (proc)
            proc(hwnd, WM_TIMER, id, now);
        else
            SendMessage(hwnd, WM_TIMER, id, 0);
    }
    scheduleTimers();
    return fired;
}
