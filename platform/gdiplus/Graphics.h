// Drawing in the manner of GDI+ on wxGraphicsContext (cairo underneath):
// onto a window's device context or into a Bitmap. No wxWidgets in here.
#pragma once

#include "platform/gdiplus/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/Messages.h"

#include <memory>
#include <string>

namespace Gdiplus {

class Brush {
public:
    virtual ~Brush() = default;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(const Color& c) : m_color(c) {}
    Color GetColor() const { return m_color; }

private:
    Color m_color;
};

class LinearGradientBrush : public Brush {
public:
    LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
        : m_rect(rect), m_c1(c1), m_c2(c2), m_mode(mode)
    {
    }
    Rect m_rect;
    Color m_c1, m_c2;
    LinearGradientMode m_mode;
};

enum HatchStyle {
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    HatchStyleDiagonalCross = 5
};

// Lines of the fore colour 8 pixels apart on the back colour; the pattern
// starts at the filled rectangle's corner.
class HatchBrush : public Brush {
public:
    HatchBrush(HatchStyle style, const Color& fore, const Color& back) : m_style(style), m_fore(fore), m_back(back) {}
    HatchStyle m_style;
    Color m_fore, m_back;
};

class Pen {
public:
    explicit Pen(const Color& c, REAL width = 1.0f) : m_color(c), m_width(width) {}
    Color m_color;
    REAL m_width;
};

class Font {
public:
    // Size: the character (em) height in pixels.
    Font(const char* family, REAL size, INT style = FontStyleRegular) : m_family(family ? family : ""), m_size(size), m_style(style) {}
    // From a LOGFONT on a device context: the face, its character height
    // as the size, bold from FW_BOLD on, italic. No record or height 0 gives
    // a font with status InvalidParameter.
    Font(HDC hdc, const LOGFONT* logFont);
    Status GetLastStatus() const { return m_size > 0 ? Ok : InvalidParameter; }
    std::string m_family;
    REAL m_size;
    INT m_style;
};

class StringFormat {
public:
    void SetAlignment(StringAlignment a) { m_align = a; }
    void SetLineAlignment(StringAlignment a) { m_lineAlign = a; }
    StringAlignment GetAlignment() const { return m_align; }
    StringAlignment GetLineAlignment() const { return m_lineAlign; }

private:
    StringAlignment m_align = StringAlignmentNear;
    StringAlignment m_lineAlign = StringAlignmentNear;
};

class ImageAttributes {
public:
    // Pixels whose every channel lies in [low, high] become transparent.
    void SetColorKey(const Color& low, const Color& high) { m_keyed = true, m_low = low, m_high = high; }
    void ClearColorKey() { m_keyed = false; }
    void SetWrapMode(WrapMode mode) { m_wrap = mode; }
    bool HasColorKey() const { return m_keyed; }
    bool IsKeyed(ARGB pixel) const;

private:
    bool m_keyed = false;
    Color m_low, m_high;
    WrapMode m_wrap = WrapModeClamp;
};

class Graphics;

// A bitmap converted once for fast drawing onto one kind of target.
class CachedBitmap {
public:
    CachedBitmap(const Bitmap* bitmap, Graphics* graphics);
    ~CachedBitmap();
    Status GetLastStatus() const;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class Graphics {
public:
    explicit Graphics(HDC hdc);
    // Draws into the bitmap; the pixels are written back when this ends.
    explicit Graphics(Bitmap* bitmap);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    Status GetLastStatus() const;
    // The device context it draws on (null for a bitmap).
    HDC GetHDC() const { return m_hdc; }

    Status FillRectangle(const Brush* brush, const Rect& rect);
    Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height)
    {
        return FillRectangle(brush, Rect{x, y, width, height});
    }
    Status FillRectangle(const Brush* brush, const RectF& rect);
    Status DrawRectangle(const Pen* pen, const Rect& rect);
    Status DrawRectangle(const Pen* pen, const RectF& rect);
    Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
    // The polygon through the points, filled with a solid brush.
    Status FillPolygon(const Brush* brush, const Point* points, INT count);
    Status DrawImage(const Bitmap* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                     const ImageAttributes* attributes = nullptr);
    Status DrawImage(const Bitmap* image, INT x, INT y);
    Status DrawCachedBitmap(const CachedBitmap* cached, INT x, INT y);
    Status DrawString(const std::string& text, const Font* font, const RectF& layout, const StringFormat* format,
                      const Brush* brush);
    Status MeasureString(const std::string& text, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* box);
    void SetClip(const Rect& rect);
    void ResetClip();

    struct Impl;

private:
    void FillHatch(const HatchBrush& hatch, const RectF& rect);

    std::unique_ptr<Impl> m_impl;
    HDC m_hdc = nullptr;
};

} // namespace Gdiplus
