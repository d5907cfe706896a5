// Mouse cursors from the program's images.
#pragma once

#include "platform/ui/Messages.h"

struct HCURSOR__;
using HCURSOR = HCURSOR__*;

constexpr const char* RT_CURSOR_NAME = "CURSOR";

// The cursor of the image registered with the id and type "CURSOR", made
// once and kept to the end; its hot spot is the first opaque pixel of the
// image's top row. Null when there is no such image.
HCURSOR LoadCursorResource(UINT id);
// The desktop's own cursors by their Windows ids.
constexpr UINT IDC_ARROW = 32512;
constexpr UINT IDC_SIZENWSE = 32642;
constexpr UINT IDC_SIZEWE = 32644;
constexpr UINT IDC_SIZENS = 32645;
constexpr UINT IDC_NO = 32648;
HCURSOR LoadSystemCursor(UINT id);
// The cursor shown while the pointer is over the window; null gives the
// default cursor back.
void SetWindowCursor(HWND hwnd, HCURSOR cursor);
// The busy pointer over every window of the program from busy(true) to
// the matching busy(false); calls nest. Only the UI thread's calls count.
void ShowBusyPointer(bool busy);
