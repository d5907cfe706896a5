// Colour arithmetic of the audio controls' drawing (COLORREF in, wx out).
#pragma once

#include "platform/win/WinTypes.h"

#include <wx/colour.h>

// A COLORREF with an opacity 0..1.
wxColour WithAlpha(COLORREF colour, double alpha = 1.0);
// a at 0, b at 1.
COLORREF MixColours(COLORREF a, COLORREF b, double t);
// Black or white, whichever reads on the colour.
COLORREF ContrastColour(COLORREF background);
