// A horizontal gradient in plain GDI: the rectangle filled from left to
// right in bands of one colour each.
#pragma once

#include "platform/ui/Messages.h"

// At most one band per pixel column (below 2 bands: one); each channel
// steps by (end - start) * 256 / bands in 8.8 fixed point; every band is
// width / bands wide and the last one reaches the right edge.
void FillGradientBands(const RECT& rect, HDC hdc, COLORREF start, COLORREF end, int bands);
