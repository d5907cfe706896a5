// Device-dependent bitmaps (HBITMAP, CBitmap): 32 bits per pixel, rows top
// down, each pixel 0x00RRGGBB as GDI keeps them.
#pragma once

#include "platform/ui/GdiObject.h"
#include "platform/ui/Messages.h"

#include <cstdint>

struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HPALETTE__;
using HPALETTE = HPALETTE__*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

// Only one plane of 32 bits per pixel; bits may be null (a black bitmap).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
BOOL DeleteObject(HBITMAP bitmap);
// Fills the BITMAP record; the number of bytes written, 0 on failure.
int GetObject(HBITMAP bitmap, int size, BITMAP* out);
// Copies up to count bytes of the pixels; the number copied.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);

class CBitmap : public CGdiObjectOf<HBITMAP> {
public:
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    int GetBitmap(BITMAP* out) const { return GetObject(m_hObject, sizeof(BITMAP), out); }
};
