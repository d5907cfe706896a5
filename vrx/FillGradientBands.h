// A horizontal gradient in plain GDI: the rectangle filled from left to
// right in bands of one colour each.
#pragma once

#include "platform/ui/Messages.h"

// At most one band per pixel column; the colours step from start towards
// end in 8.8 fixed point, and the last band reaches the right edge.
void FillGradientBands(const RECT& rect, HDC hdc, COLORREF start, COLORREF end, int bands);
