/*
 * Converts colours between RGB and whole-number hue, luminance and saturation, and shifts
 * luminance by going there and back. Rounding to whole steps means a round trip may not return
 * exactly the same colour.
 */
#include "platform/ui/ColorLuma.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRange = 240.0;

// One channel from the hue in turns, which callers shift by a third for red and blue. A single
// wrap is enough for hues up to 240.
double HueToChannel(double p, double q, double h)
{
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    if (h < 1.0 / 6)
        return p + (q - p) * 6 * h;
    if (h < 0.5)
        return q;
    if (h < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - h) * 6;
    return p;
}

WORD Scaled(double v)
{
    return static_cast<WORD>(std::lround(std::clamp(v, 0.0, 1.0) * kRange));
}

} // namespace

void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* luminance, WORD* saturation)
{
    double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
    double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double l = (hi + lo) / 2, h = 0, s = 0;
    // A grey has no hue: hue and saturation stay 0 and the divisions by d are skipped.
    if (hi > lo) {
        double d = hi - lo;
        s = l <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
        // The offset picks the part of the colour circle. Pure blue gives 0 / 1 + 4 = 4, then 4 /
        // 6 of 240 = 160.
        if (hi == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (hi == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    // Hue is a circle, so a value that rounds up to 240 becomes 0.
    if (hue)
        *hue = static_cast<WORD>(std::lround(h * kRange) % 240);
    if (luminance)
        *luminance = Scaled(l);
    if (saturation)
        *saturation = Scaled(s);
}

COLORREF ColorHLSToRGB(WORD hue, WORD luminance, WORD saturation)
{
    double h = hue / kRange, l = std::min<double>(luminance, kRange) / kRange;
    double s = std::min<double>(saturation, kRange) / kRange;
    auto byte = [](double v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    if (s == 0)
        return RGB(byte(l), byte(l), byte(l));
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
    return RGB(byte(HueToChannel(p, q, h + 1.0 / 3)), byte(HueToChannel(p, q, h)),
               byte(HueToChannel(p, q, h - 1.0 / 3)));
}

COLORREF ColorAdjustLuma(COLORREF rgb, int n, BOOL scale)
{
    // Returned untouched, without the rounding of the conversion.
    if (n == 0)
        return rgb;
    WORD h, l, s;
    ColorRGBToHLS(rgb, &h, &l, &s);
    double lum = l;
    // From luminance 120, n = 500 gives 120 + 120 = 240 unscaled but 120 + 60 = 180 scaled; n =
    // -500 scaled gives 60.
    if (!scale)
        lum += n * kRange / 1000.0;
    else if (n > 0)
        lum += (kRange - lum) * n / 1000.0;
    else
        lum += lum * n / 1000.0;
    return ColorHLSToRGB(h, static_cast<WORD>(std::lround(std::clamp(lum, 0.0, kRange))), s);
}
