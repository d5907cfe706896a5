/*
 * Splits COLORREFs into their bytes, red lowest, to convert, mix and weigh them.
 */
#include "platform/audiocontrols/Colours.h"

#include <algorithm>
#include <cmath>

namespace {

int channel(COLORREF c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

} // namespace

wxColour WithAlpha(COLORREF colour, double alpha)
{
    return wxColour(channel(colour, 0), channel(colour, 8), channel(colour, 16),
                    static_cast<unsigned char>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
}

COLORREF MixColours(COLORREF a, COLORREF b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    COLORREF out = 0;
    // Mixed byte by byte so no channel carries into the next: 0 and 255 at 0.5 give 128.
    for (int shift : {0, 8, 16})
        out |= static_cast<COLORREF>(std::lround(channel(a, shift) * (1 - t) + channel(b, shift) * t)) << shift;
    return out;
}

COLORREF ContrastColour(COLORREF background)
{
    // The weights add up to 1: pure green gives about 150 and gets the dark colour, pure red about
    // 76 and the light one.
    const double luma = 0.299 * channel(background, 0) + 0.587 * channel(background, 8) + 0.114 * channel(background, 16);
    return luma > 140 ? 0x202020 : 0xF0F0F0;
}
