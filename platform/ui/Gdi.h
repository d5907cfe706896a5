// The few device-context calls the program's drawing makes outside GDI+.
#pragma once

#include "platform/ui/Messages.h"

BOOL FillSolidRect(HDC hdc, const RECT& rect, COLORREF colour);
// The ellipse inside the rectangle, filled with a solid brush and outlined
// by the DC's default pen (black, one pixel), as GDI's Ellipse draws it.
BOOL Ellipse(HDC hdc, const RECT& rect, COLORREF fill);
// Moves the origin of everything drawn later through the DC; returns the old one.
BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetWindowOrgEx(HDC hdc, POINT* origin);
// Clipping of later drawing to a rectangle, and its removal.
BOOL IntersectClipRect(HDC hdc, const RECT& rect);
BOOL ResetClip(HDC hdc);

// An off-screen 32-bit DC of the given size (WM_PRINT target); the pixels
// as 0xAARRGGBB, row by row, once drawing is done.
class MemoryDC {
public:
    MemoryDC(int width, int height);
    ~MemoryDC();
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC GetHDC() const { return m_hdc; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Ends drawing and copies the pixels out.
    void ReadPixels(std::uint32_t* out);

private:
    struct Impl;
    Impl* m_impl;
    HDC m_hdc;
    int m_width;
    int m_height;
};

// How many leading characters of the text fit into maxWidth pixels, and
// the whole text's width; false when the DC cannot measure.
BOOL GetTextExtentExPoint(HDC hdc, const char* text, int length, int maxWidth, int* fit, SIZE* extent);

// A one-pixel frame: top and left edges in topLeft, bottom and right in
// bottomRight (as CDC::Draw3dRect).
BOOL Draw3dRect(HDC hdc, const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
