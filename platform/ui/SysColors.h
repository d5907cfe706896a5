// System colours and metrics the program's drawing asks for.
#pragma once

#include "platform/ui/Messages.h"

#include <vector>

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;

// The classic colour scheme: the same on every machine, so the program's
// look does not depend on the desktop theme.
COLORREF GetSysColor(int index);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Screen metrics; the window manager draws captions and frames outside the
// client area, so the caption and frame sizes are 0.
int GetSystemMetrics(int index);
// Dots per inch of the screen (LOGPIXELSX / LOGPIXELSY).
int GetScreenDpi(int index);
// The desktop work area in screen coordinates; false when unknown.
bool GetWorkArea(RECT* rect);
// The rectangles of the connected screens, primary first.
std::vector<RECT> GetMonitorRects();
// The desktop's bell, for every kind of message-box sound.
BOOL MessageBeep(UINT type);
// Average character width and height of the dialog font (dialog base units).
SIZE GetDialogBaseUnits();
