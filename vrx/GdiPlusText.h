// Text measured by its ink rather than its layout box.
#pragma once

#include "platform/gdiplus/Graphics.h"

#include <string>

// Smallest and largest x and y of pixels that are not opaque white; false
// when the bitmap holds no ink.
bool FindInkBounds(const Gdiplus::Bitmap& bitmap, int& minX, int& minY, int& maxX, int& maxY);
// One axis of the ink placement: where the box starts and where the origin
// goes, for alignment near, centre or far.
void PlaceInkAxis(Gdiplus::StringAlignment alignment, Gdiplus::REAL& origin, Gdiplus::REAL& boxStart, int inkMin,
                  int inkMax, int bitmapExtent);

// The rectangle the text's ink covers when drawn at the origin with the
// format's alignment; the origin moves so that drawing at it puts the ink
// exactly there.
Gdiplus::Status MeasureStringInk(Gdiplus::PointF& origin, Gdiplus::RectF& ink, Gdiplus::Graphics& graphics,
                                 const std::string& text, const Gdiplus::Font* font,
                                 const Gdiplus::StringFormat* format = nullptr);
