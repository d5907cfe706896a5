// Elapsed-time helpers on the monotonic clock, counted in its ticks.
#pragma once

#include "platform/ui/Messages.h"

double QpcNow();
// Ticks per millisecond (at least 1).
double QpcTicksPerMs();
bool QpcElapsedExceeds(double start, double thresholdMs);
// The window's control id, 0 for a handle that is no window.
int GetCtrlId(HWND hwnd);
