// Window regions: a region is a set of rectangles (its region data), the
// shape a window may be given with SetWindowRgn.
#pragma once

#include "platform/ui/GdiObject.h"
#include "platform/ui/Messages.h"

#include <vector>

struct HRGN__;
using HRGN = HRGN__*;

// Region kinds (results of SetWindowRgn's companions).
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
// A region made of the rectangles (empty ones are left out).
HRGN ExtCreateRegion(const std::vector<RECT>& rects);
BOOL DeleteObject(HRGN region);
// The rectangles of the region; false for no region.
BOOL GetRegionData(HRGN region, std::vector<RECT>& rects);
BOOL PtInRegion(HRGN region, int x, int y);
// The smallest rectangle holding the region, and the region's kind.
int GetRgnBox(HRGN region, RECT* box);

// The window's shape. The window owns the region from then on (a null
// region removes the shape); a top-level window on screen is cut to it.
// 0 when there is no such window.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window's region into the given one; RGN_ERROR when the window
// has none.
int GetWindowRgn(HWND hwnd, HRGN region);

class CRgn : public CGdiObjectOf<HRGN> {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(m_hObject, x, y); }
};
