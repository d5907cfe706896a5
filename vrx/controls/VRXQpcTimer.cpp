/*
 * Measures time in raw clock ticks held as doubles; a start value from QpcNow has meaning within
 * the same run.
 */
#include "vrx/controls/VRXQpcTimer.h"

#include "platform/ui/Window.h"

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;
}

double QpcNow()
{
    return static_cast<double>(Clock::now().time_since_epoch().count());
}

double QpcTicksPerMs()
{
    static const double perMs = [] {
        // Nanosecond ticks give 1,000,000 per millisecond; a clock under 1000 ticks a second would
        // give 0 and a division by zero.
        long long ticks = static_cast<long long>(Clock::period::den / Clock::period::num) / 1000;
        return ticks > 0 ? static_cast<double>(ticks) : 1.0;
    }();
    return perMs;
}

bool QpcElapsedExceeds(double start, double thresholdMs)
{
    return (QpcNow() - start) / QpcTicksPerMs() > thresholdMs;
}

int GetCtrlId(HWND hwnd)
{
    return IsWindow(hwnd) ? GetDlgCtrlID(hwnd) : 0;
}
