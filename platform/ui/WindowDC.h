// Device contexts handed out for a window outside painting (GetDC), as
// fresh contexts: in the system font, whatever font the window uses for
// itself.
#pragma once

#include "platform/ui/Messages.h"

// The client-area context of the window, or of the screen for no window
// (the desktop); null when the window does not exist. Give it back with
// ReleaseDC.
HDC GetDC(HWND hwnd);
// 1 when the context was one of GetDC's and is now released, else 0.
int ReleaseDC(HWND hwnd, HDC hdc);
