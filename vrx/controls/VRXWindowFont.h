// The LOGFONT a window draws its text in: its own font (WM_GETFONT), else
// the default GUI font.
#pragma once

#include "platform/ui/Font.h"

LOGFONT GetWindowLogFont(HWND hwnd);
