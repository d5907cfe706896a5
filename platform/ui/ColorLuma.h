// Hue, luminance and saturation of colours on the 0 to 240 scale of the
// desktop's colour dialogs, and lightening or darkening a colour by it.
#pragma once

#include "platform/win/WinTypes.h"

void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* luminance, WORD* saturation);
COLORREF ColorHLSToRGB(WORD hue, WORD luminance, WORD saturation);
// n in tenths of a percent: with scale, of the distance to white (n > 0)
// or of the luminance itself (n < 0); without, of the whole range. The
// result's luminance stays within 0 to 240.
COLORREF ColorAdjustLuma(COLORREF rgb, int n, BOOL scale);
