// What a top-level window's title bar offers beside its caption: the Close
// item of the system menu, and the width of its buttons.
#pragma once

#include "platform/ui/Messages.h"

// GetSystemMetrics: the width a title-bar button takes.
constexpr int SM_CXSIZE = 30;

// Greyed, the title bar's close box is disabled and SC_CLOSE (the close
// box, Alt+F4) does nothing. Returns the previous state (TRUE: enabled);
// FALSE for a handle that is no window.
BOOL EnableSystemMenuClose(HWND hwnd, BOOL enable);
BOOL IsSystemMenuCloseEnabled(HWND hwnd);
