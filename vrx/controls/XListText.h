// The text drawing of the list control and its drop-down list: the window's
// font (the default GUI font when it has none), measured and drawn through
// GDI+ onto a paint DC, or measured only, without one.
#pragma once

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Gdi.h"
#include "vrx/VRXWndTools.h"

#include <memory>
#include <string>

// The client point of a mouse message.
inline POINT PointOfMouseMessage(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

void FillSolid(Gdiplus::Graphics& g, const RECT& rect, COLORREF colour);

class CXListText {
public:
    // hdc null: measuring only, on a scratch surface.
    CXListText(HWND hwnd, HDC hdc, bool bold = false);
    Gdiplus::Graphics& Graphics() { return *m_graphics; }
    int Width(const std::string& text);
    int Height() const { return m_height; }
    // Also gives the bytes of the longest prefix that fits (whole UTF-8
    // characters), in a few measurements whatever the text's length.
    TextMeasure Measure();
    // Drawn transparent, vertically centred on one line; align is
    // HDF_LEFT, HDF_CENTER or HDF_RIGHT. Only the part inside clip shows,
    // when one is given.
    void Draw(const RECT& rect, const std::string& text, COLORREF colour, int align, const RECT* clip = nullptr);

    // The pixel height of the window's font; 0 without a toolkit.
    static int FontHeight(HWND hwnd);
    // The texts measured so far by every list: the work of fitting texts.
    static std::size_t Measurements();

private:
    std::size_t LongestFittingPrefix(const std::string& text, int maxWidth);

    std::unique_ptr<MemoryDC> m_scratch;
    std::unique_ptr<Gdiplus::Graphics> m_graphics;
    std::unique_ptr<Gdiplus::Font> m_font;
    int m_height = 0;
};
