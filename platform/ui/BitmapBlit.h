// Copies of a GDI bitmap onto a device context, as BitBlt (SRCCOPY),
// StretchBlt (COLORONCOLOR: the nearest source pixel, no blending) and
// TransparentBlt do from a memory DC holding the bitmap; and bitmap
// resources loaded as GDI bitmaps.
#pragma once

#include "platform/ui/GdiBitmap.h"

// The bitmap at its own size with its top-left corner at (x, y).
BOOL BitBltBitmap(HDC hdc, int x, int y, HBITMAP bitmap);
// The bitmap stretched over the rectangle.
BOOL StretchBltBitmap(HDC hdc, const RECT& dest, HBITMAP bitmap);
// As BitBltBitmap, leaving the pixels of the key colour undrawn.
BOOL TransparentBltBitmap(HDC hdc, int x, int y, HBITMAP bitmap, COLORREF key);

// The image resource of that id (type "PNG", else "BITMAP") as a new GDI
// bitmap (alpha dropped); null when there is none or it cannot be decoded.
HBITMAP LoadBitmapResource(UINT id);
