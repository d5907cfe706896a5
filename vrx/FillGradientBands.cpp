#include "vrx/FillGradientBands.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

// One colour channel in 8.8 fixed point.
struct Channel {
    int value;
    int step;
    Channel(BYTE from, BYTE to, int bands) : value(from * 256), step((to - from) * 256 / bands) {}
    BYTE Next()
    {
        BYTE now = static_cast<BYTE>(value / 256);
        value += step;
        return now;
    }
};

} // namespace

void FillGradientBands(const RECT& rect, HDC hdc, COLORREF start, COLORREF end, int bands)
{
    int width = RectWidth(rect);
    if (width <= 0 || RectHeight(rect) <= 0)
        return;
    int n = std::max(1, std::min(bands, width));
    Channel red(GetRValue(start), GetRValue(end), n);
    Channel green(GetGValue(start), GetGValue(end), n);
    Channel blue(GetBValue(start), GetBValue(end), n);
    int bandWidth = width / n;
    int left = rect.left;
    for (int i = 0; i < n; ++i) {
        int right = i == n - 1 ? rect.right : left + bandWidth;
        // The exact band: GDI's null-pen rectangle one pixel wider covers the same.
        FillSolidRect(hdc, RECT{left, rect.top, right, rect.bottom}, RGB(red.Next(), green.Next(), blue.Next()));
        left = right;
    }
}
