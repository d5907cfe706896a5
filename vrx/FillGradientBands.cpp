/*
 * Paints a rectangle as side-by-side strips, adding a fixed amount to the colour channels after
 * each one.
 */
#include "vrx/FillGradientBands.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"

#include <algorithm>

void FillGradientBands(const RECT& rect, HDC hdc, COLORREF start, COLORREF end, int bands)
{
    int width = RectWidth(rect);
    int n = std::min(bands, width);
    if (width <= 0 || RectHeight(rect) <= 0)
        return;
    // One strip at least, so that a bands of zero or less does not divide by zero.
    int steps = std::max(n, 1);
    int value[3] = {GetRValue(start) * 256, GetGValue(start) * 256, GetBValue(start) * 256};
    // From 0 to 255 in 10 strips the step is 6528, so the last strip gets 58752 / 256 = 229.
    const int step[3] = {((GetRValue(end) - GetRValue(start)) * 256) / steps,
                         ((GetGValue(end) - GetGValue(start)) * 256) / steps,
                         ((GetBValue(end) - GetBValue(start)) * 256) / steps};
    int bandWidth = width / steps;
    int left = rect.left;
    for (int i = 0; i < steps; ++i) {
        // The last strip takes the remainder: width 10 in 4 strips gives 2, 2, 2 and 4.
        int right = i == steps - 1 ? rect.right : left + bandWidth;
        COLORREF colour = RGB(value[0] / 256, value[1] / 256, value[2] / 256);
        FillSolidRect(hdc, RECT{left, rect.top, right, rect.bottom}, colour);
        for (int c = 0; c < 3; ++c)
            value[c] += step[c];
        left = right;
    }
}
