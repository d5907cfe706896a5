// A popup menu of text items, shown over a window until the user chooses
// an item or dismisses it.
#pragma once

#include "platform/ui/Messages.h"

#include <string>
#include <vector>

// An empty text is a separator line.
// The command of the chosen item (1 for the first, 2 for the second, ...),
// 0 when nothing was chosen or the owner is not on screen. The menu opens
// with its top-left corner at the screen point.
UINT TrackPopupMenuItems(HWND owner, const std::vector<std::string>& items, POINT screen);

// The pointer's screen position.
BOOL GetCursorPos(POINT* point);
// Whether the pointer is over the window as the screen shows it.
BOOL IsCursorOverWindow(HWND hwnd);
