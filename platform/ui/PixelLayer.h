// An off-screen drawing layer of 32-bit pixels (0x00RRGGBB, rows top
// down, as GDI bitmaps keep them) with the GDI operations the program's
// owner-drawn controls make on memory DCs: fills, pixels, lines, polygons,
// text (also rotated), scrolling in place and the copy and OR combination
// of two layers. It needs no display; the window layer shows it on a
// window's paint DC.
#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Resources.h"

#include <cstdint>
#include <string>
#include <vector>

// Text alignment of TextOut (SetTextAlign).
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;

// DrawText formats.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

class PixelLayer {
public:
    PixelLayer() = default;
    PixelLayer(int width, int height, COLORREF fill = 0) { Create(width, height, fill); }

    // New size; every pixel becomes the fill colour. Negative sizes count as 0.
    void Create(int width, int height, COLORREF fill = 0);
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::uint32_t* Pixels() const { return m_pixels.data(); }
    // Takes width x height pixels as 0xAARRGGBB (alpha is dropped).
    void Assign(int width, int height, const std::uint32_t* argb);

    // As COLORREF; 0 outside the layer.
    COLORREF GetPixel(int x, int y) const;
    void SetPixel(int x, int y, COLORREF colour);

    // Drawing is limited to the clip rectangle (the whole layer without one).
    void SetClip(const RECT& clip);
    void ResetClip();

    void FillRect(const RECT& rect, COLORREF colour);
    // A one-pixel line from..to without its last point, as LineTo draws.
    void Line(POINT from, POINT to, COLORREF colour);
    // Draw3dRect: top and left edges in topLeft, bottom and right in bottomRight.
    void Draw3dRect(const RECT& rect, COLORREF topLeft, COLORREF bottomRight);
    // A filled polygon with a one-pixel outline (the pen), as Polygon draws.
    void Polygon(const POINT* points, int count, COLORREF pen, COLORREF brush);
    // ScrollDC: the pixels inside the rectangle move left by dx (right for a
    // negative dx); what is uncovered keeps its old pixels.
    void ScrollLeft(const RECT& rect, int dx);

    // Text in the font, at the point by the alignment (TA_...), turned by
    // the font's escapement (tenths of a degree, counter-clockwise).
    void TextOut(int x, int y, const std::string& text, const LOGFONT& font, UINT align, COLORREF colour);
    // DrawText in a rectangle by the format (DT_...); returns the text's
    // height. With DT_CALCRECT nothing is drawn and the rectangle becomes
    // the text's extent.
    int DrawText(const std::string& text, RECT& rect, const LOGFONT& font, UINT format, COLORREF colour);
    // The extent of one line of text, turning left out.
    static SIZE MeasureText(const std::string& text, const LOGFONT& font);

    // The image (0xAARRGGBB) blended over the layer at (x, y) by its alpha.
    void DrawImage(int x, int y, const ImagePixels& image);

    void CopyFrom(const PixelLayer& source);
    // SRCPAINT: every pixel becomes its OR with the source's pixel there.
    void OrFrom(const PixelLayer& source);

private:
    bool Inside(int x, int y) const;
    void Put(int x, int y, std::uint32_t pixel);
    template <class Draw> void DrawWithCairo(Draw draw);

    int m_width = 0;
    int m_height = 0;
    RECT m_clip{};
    std::vector<std::uint32_t> m_pixels;
};

// Shows the layer on the device context with its top-left corner at (x, y).
BOOL DrawPixelLayer(HDC hdc, int x, int y, const PixelLayer& layer);
