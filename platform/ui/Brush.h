// Brushes and the device-context attributes a control is coloured with
// (what a parent answers to WM_CTLCOLOR...).
#pragma once

#include "platform/ui/Messages.h"

#include <cstdint>

struct HBRUSH__;
using HBRUSH = HBRUSH__*;

class MemoryDC;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int NULL_BRUSH = 5;

// The kind of control that asks (WM_CTLCOLORMSGBOX + kind is the message).
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

HBRUSH CreateSolidBrush(COLORREF colour);
// A brush of the DC's pixels, tiled from the brush origin.
HBRUSH CreatePatternBrush(MemoryDC& bitmap);
// The same from pixels as 0xAARRGGBB, row by row (copied).
HBRUSH CreatePatternBrush(int width, int height, const std::uint32_t* pixels);
// NULL_BRUSH: paints nothing. Stock brushes are never deleted.
HBRUSH GetStockBrush(int index);
BOOL DeleteObject(HBRUSH brush);

struct BrushInfo {
    enum Kind { Null, Solid, Pattern } kind = Null;
    COLORREF colour = 0;                 // solid brushes
    int width = 0, height = 0;           // pattern brushes
    const std::uint32_t* pixels = nullptr; // 0xAARRGGBB, row by row
};
// False for a handle that is no brush.
bool GetBrushInfo(HBRUSH brush, BrushInfo& info);
// The brush's colour at a point of the DC (pattern brushes from the DC's
// brush origin); CLR_INVALID for the null brush.
COLORREF BrushColourAt(HBRUSH brush, HDC hdc, POINT point);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Fills with the brush, a pattern lined up with the DC's brush origin.
BOOL FillRect(HDC hdc, const RECT& rect, HBRUSH brush);

COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
// In the DC's coordinates: the point where the pattern's top-left pixel lies.
BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC hdc, POINT* origin);

// A DC that keeps attributes only; drawing through it fails.
class AttributeDC {
public:
    AttributeDC();
    ~AttributeDC();
    AttributeDC(const AttributeDC&) = delete;
    AttributeDC& operator=(const AttributeDC&) = delete;
    HDC GetHDC() const { return m_hdc; }

private:
    HDC m_hdc;
};
