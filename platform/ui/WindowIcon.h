// Window icons from registered images, in place of WM_SETICON.
#pragma once

#include "platform/ui/Messages.h"

// Gives a top-level window the icon of the registered image; FALSE when the
// window is not top-level or the image is missing.
BOOL SetWindowIcon(HWND hwnd, UINT id);
