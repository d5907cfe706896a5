/*
 * Does the arithmetic of the timeline: sums of times that may be unknown, conversion between times
 * and pixels, rounding to a step, a highlight colour and the hit test. The functions share no
 * state.
 */
#include "vrx/controls/VRXTimelineMath.h"

#include "platform/ui/ColorLuma.h"

// An unknown operand or an overflow gives kUnknown instead of a wrapped value.
CVRXTime AddTime(CVRXTime a, CVRXTime b)
{
    LONGLONG out;
    if (a.IsUnknown() || b.IsUnknown() || __builtin_add_overflow(a.GetValue(), b.GetValue(), &out))
        return CVRXTime::kUnknown;
    return out;
}

CVRXTime SubTime(CVRXTime a, CVRXTime b)
{
    LONGLONG out;
    if (a.IsUnknown() || b.IsUnknown() || __builtin_sub_overflow(a.GetValue(), b.GetValue(), &out))
        return CVRXTime::kUnknown;
    return out;
}

// Times outside the span stick to its edges: 25 in 0 to 100, at x 4 and width 392, gives 102.
int ScaleTimeToX(CVRXTime time, CVRXTime start, CVRXTime end, int x, int width)
{
    if (time < start || end <= start)
        return x;
    if (time >= end)
        return x + width;
    double share = static_cast<double>(time - start) / static_cast<double>(end - start);
    return static_cast<int>(x + share * width + 0.5);
}

CVRXTime ScaleXToTime(int pixel, CVRXTime start, CVRXTime end, int x, int width)
{
    if (pixel < x || width <= 0)
        return start;
    if (pixel >= x + width)
        return end;
    double share = static_cast<double>(pixel - x) / width;
    return start + static_cast<LONGLONG>(share * static_cast<double>(end - start) + 0.5);
}

CVRXTime AlignTimeToStep(CVRXTime time, CVRXTime step)
{
    if (step <= 0 || time.IsUnknown())
        return time;
    LONGLONG base = time / step * step;
    // Exactly half a step rounds down: with step 10, 15 becomes 10 and 16 becomes 20.
    return time - base > (step.GetValue() >> 1) ? base + step : base;
}

Gdiplus::ARGB HighlightColour(Gdiplus::ARGB colour)
{
    COLORREF rgb = RGB(static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour));
    WORD h, l, s;
    ColorRGBToHLS(rgb, &h, &l, &s);
    // Very light colours are darkened, others lightened, so the change stays visible; alpha is
    // kept.
    COLORREF out = ColorAdjustLuma(rgb, l <= 200 ? 500 : -500, TRUE);
    return (colour & 0xFF000000) | (static_cast<Gdiplus::ARGB>(GetRValue(out)) << 16) |
           (static_cast<Gdiplus::ARGB>(GetGValue(out)) << 8) | GetBValue(out);
}

// Right and bottom edges are outside, so adjoining rectangles share no pixel.
bool RectContains(const Gdiplus::Rect& r, POINT p)
{
    return p.x >= r.X && p.x < r.X + r.Width && p.y >= r.Y && p.y < r.Y + r.Height;
}
