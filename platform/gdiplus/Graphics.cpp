/*
 * Draws shapes, images and text through a wxGraphicsContext, which a Graphics makes either for a
 * device context or for a wxImage copied from a Bitmap. When no context could be made, the drawing
 * calls return InvalidParameter and the clip calls do nothing. The context keeps its pen, brush
 * and font between calls, so a drawing method sets those it uses before it draws. For a Bitmap the
 * result reaches the pixels when the Graphics is destroyed, so the Bitmap must outlive it.
 */
#include "platform/gdiplus/Graphics.h"

#include "platform/gdiplus/WxImageConvert.h"
#include "platform/ui/FontHeight.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxFont.h"

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <cstdlib>

namespace Gdiplus {
namespace {

wxColour wxc(const Color& c)
{
    return wxColour(c.GetR(), c.GetG(), c.GetB(), c.GetA());
}

RectF toRectF(const Rect& r)
{
    return RectF{static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width), static_cast<REAL>(r.Height)};
}

} // namespace

// The bounds are inclusive and alpha takes no part. With low (250, 0, 250) and high (255, 5, 255),
// the pixel (252, 3, 255) is keyed and (252, 6, 255) is not.
bool ImageAttributes::IsKeyed(ARGB p) const
{
    if (!m_keyed)
        return false;
    Color c(p);
    return c.GetR() >= m_low.GetR() && c.GetR() <= m_high.GetR() && c.GetG() >= m_low.GetG() &&
           c.GetG() <= m_high.GetG() && c.GetB() >= m_low.GetB() && c.GetB() <= m_high.GetB();
}

// The context draws into image, so image must stay alive and in place as long as gc does. The
// target is not owned and stays null when drawing on a device context.
struct Graphics::Impl {
    std::unique_ptr<wxGraphicsContext> gc;
    Bitmap* target = nullptr;
    wxImage image;
};

struct CachedBitmap::Impl {
    wxBitmap bitmap;
};

// The Graphics is not used. A null or empty bitmap leaves the wxBitmap invalid, which
// GetLastStatus and DrawCachedBitmap both test.
CachedBitmap::CachedBitmap(const Bitmap* bitmap, Graphics*) : m_impl(std::make_unique<Impl>())
{
    if (bitmap && !bitmap->IsEmpty())
        m_impl->bitmap = wxBitmap(ToWxImage(*bitmap, nullptr), 32);
}

CachedBitmap::~CachedBitmap() = default;

Status CachedBitmap::GetLastStatus() const
{
    return m_impl->bitmap.IsOk() ? Ok : InvalidParameter;
}

Graphics::Graphics(HDC hdc) : m_impl(std::make_unique<Impl>()), m_hdc(hdc)
{
    if (wxDC* dc = WxDcOf(hdc)) {
        m_impl->gc.reset(wxGraphicsContext::CreateFromUnknownDC(*dc));
        // Moves the origin back by the context's offset: with an offset of (10, 20), a shape drawn
        // at (10, 20) lands where (0, 0) would without it.
        if (m_impl->gc)
            m_impl->gc->Translate(-hdc->offset.x, -hdc->offset.y);
    }
}

// Works on a converted copy, so pixels set directly in the bitmap during the life of this object
// are overwritten when it ends.
Graphics::Graphics(Bitmap* bitmap) : m_impl(std::make_unique<Impl>())
{
    if (!bitmap || bitmap->IsEmpty())
        return;
    m_impl->target = bitmap;
    m_impl->image = ToWxImage(*bitmap, nullptr);
    m_impl->gc.reset(wxGraphicsContext::Create(m_impl->image));
}

Graphics::~Graphics()
{
    // The context must go first: it may hold back its drawing until it is destroyed, and only then
    // is the image complete enough to copy. Left to the members' own destruction, image would also
    // go before gc, which still refers to it.
    m_impl->gc.reset();
    if (m_impl->target)
        FromWxImage(m_impl->image, *m_impl->target);
}

Status Graphics::GetLastStatus() const
{
    return m_impl->gc ? Ok : InvalidParameter;
}

// Without a record the size stays 0, and that is what GetLastStatus reports as InvalidParameter.
Font::Font(HDC, const LOGFONT* lf) : m_family(lf ? lf->lfFaceName : ""), m_size(0), m_style(FontStyleRegular)
{
    if (!lf)
        return;
    m_size = static_cast<REAL>(CharacterHeightOf(lf->lfHeight));
    m_style = (lf->lfWeight >= FW_BOLD ? FontStyleBold : 0) | (lf->lfItalic ? FontStyleItalic : 0);
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& r)
{
    return FillRectangle(brush, toRectF(r));
}

Status Graphics::DrawRectangle(const Pen* pen, const Rect& r)
{
    return DrawRectangle(pen, toRectF(r));
}

// The kind of brush is found by dynamic_cast. Solid and gradient brushes are set on the context
// and share the drawing at the end, while a hatch draws itself; another kind is refused before
// anything is drawn.
Status Graphics::FillRectangle(const Brush* brush, const RectF& r)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    if (!gc || !brush)
        return InvalidParameter;
    if (auto* solid = dynamic_cast<const SolidBrush*>(brush)) {
        gc->SetBrush(wxBrush(wxc(solid->GetColor())));
    } else if (auto* lg = dynamic_cast<const LinearGradientBrush*>(brush)) {
        const Rect& g = lg->m_rect;
        // The gradient runs from (x1, y1) to (x2, y2), horizontally unless the mode changes it.
        // For a rectangle of 100 x 40 at the origin, vertical ends at (0, 40), forward diagonal at
        // (100, 40), and backward diagonal goes from (100, 0) to (0, 40).
        double x1 = g.X, y1 = g.Y, x2 = g.X + g.Width, y2 = g.Y;
        switch (lg->m_mode) {
        case LinearGradientModeVertical:
            x2 = g.X, y2 = g.Y + g.Height;
            break;
        case LinearGradientModeForwardDiagonal:
            y2 = g.Y + g.Height;
            break;
        case LinearGradientModeBackwardDiagonal:
            x1 = g.X + g.Width, x2 = g.X, y2 = g.Y + g.Height;
            break;
        default:
            break;
        }
        // The line comes from the brush's own rectangle and not the filled one, so several areas
        // filled with one brush show parts of the same gradient.
        gc->SetBrush(gc->CreateLinearGradientBrush(x1, y1, x2, y2, wxc(lg->m_c1), wxc(lg->m_c2)));
    } else if (auto* hatch = dynamic_cast<const HatchBrush*>(brush)) {
        FillHatch(*hatch, r);
        return Ok;
    } else {
        return InvalidParameter;
    }
    // The context would otherwise outline the rectangle with the pen an earlier call left set.
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->DrawRectangle(r.X, r.Y, r.Width, r.Height);
    return Ok;
}

void Graphics::FillHatch(const HatchBrush& hatch, const RectF& r)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    constexpr double kGap = 8;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxc(hatch.m_back)));
    gc->DrawRectangle(r.X, r.Y, r.Width, r.Height);
    // Saves the state so that the clip to this rectangle ends with PopState and the caller's clip
    // comes back. The clip is needed because the diagonal lines start or end outside the
    // rectangle.
    gc->PushState();
    gc->Clip(r.X, r.Y, r.Width, r.Height);
    gc->SetPen(wxPen(wxc(hatch.m_fore), 1));
    HatchStyle s = hatch.m_style;
    bool horizontal = s == HatchStyleHorizontal || s == HatchStyleCross;
    bool vertical = s == HatchStyleVertical || s == HatchStyleCross;
    bool forward = s == HatchStyleForwardDiagonal || s == HatchStyleDiagonalCross;
    bool backward = s == HatchStyleBackwardDiagonal || s == HatchStyleDiagonalCross;
    // A diagonal spans Height pixels sideways, so d must run to Width + Height to reach the far
    // corner. For 20 x 10, d takes 0, 8, 16 and 24: horizontal lines are drawn at 0 and 8,
    // vertical ones at 0, 8 and 16, and the last forward diagonal goes from x 14 at the top to 24
    // at the bottom.
    for (double d = 0; d <= r.Width + r.Height; d += kGap) {
        if (horizontal && d <= r.Height)
            gc->StrokeLine(r.X, r.Y + d + 0.5, r.X + r.Width, r.Y + d + 0.5);
        if (vertical && d <= r.Width)
            gc->StrokeLine(r.X + d + 0.5, r.Y, r.X + d + 0.5, r.Y + r.Height);
        if (forward)
            gc->StrokeLine(r.X + d - r.Height, r.Y, r.X + d, r.Y + r.Height);
        if (backward)
            gc->StrokeLine(r.X + d, r.Y, r.X + d - r.Height, r.Y + r.Height);
    }
    gc->PopState();
}

// A null brush also fails the cast, so it is refused together with gradient and hatch brushes.
// Fewer than three points enclose no area.
Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    auto* solid = dynamic_cast<const SolidBrush*>(brush);
    if (!gc || !solid || !points || count < 3)
        return InvalidParameter;
    wxGraphicsPath path = gc->CreatePath();
    path.MoveToPoint(points[0].X, points[0].Y);
    for (INT i = 1; i < count; ++i)
        path.AddLineToPoint(points[i].X, points[i].Y);
    path.CloseSubpath();
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxc(solid->GetColor())));
    gc->FillPath(path);
    return Ok;
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    if (!gc || !pen)
        return InvalidParameter;
    gc->SetPen(wxPen(wxc(pen->m_color), static_cast<int>(pen->m_width)));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    // The half pixel puts the outline on pixel centres, so a line one pixel wide does not straddle
    // two columns. With X 0 and Width 10 the sides are centred at 0.5 and 10.5, so the right side
    // lies just past the area FillRectangle covers.
    gc->DrawRectangle(r.X + 0.5, r.Y + 0.5, r.Width, r.Height);
    return Ok;
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    if (!gc || !pen)
        return InvalidParameter;
    // The width is cut to whole pixels: 2.7 draws as 2.
    gc->SetPen(wxPen(wxc(pen->m_color), static_cast<int>(pen->m_width)));
    gc->StrokeLine(x1 + 0.5, y1 + 0.5, x2 + 0.5, y2 + 0.5);
    return Ok;
}

// Converts the whole image on each call, turning the colour key into alpha, then crops it and
// stretches the part to dest. For an image drawn often, CachedBitmap saves the conversion.
Status Graphics::DrawImage(const Bitmap* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight,
                           const ImageAttributes* attributes)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    if (!gc || !image || image->IsEmpty() || srcWidth <= 0 || srcHeight <= 0)
        return InvalidParameter;
    wxImage img = ToWxImage(*image, attributes);
    // The crop makes another copy, so it is skipped when the source is the whole image.
    if (srcX != 0 || srcY != 0 || srcWidth != img.GetWidth() || srcHeight != img.GetHeight())
        img = img.GetSubImage(wxRect(srcX, srcY, srcWidth, srcHeight));
    gc->DrawBitmap(wxBitmap(img, 32), dest.X, dest.Y, dest.Width, dest.Height);
    return Ok;
}

// An empty image passes a width or height of 0 on, and the other overload refuses it.
Status Graphics::DrawImage(const Bitmap* image, INT x, INT y)
{
    if (!image)
        return InvalidParameter;
    INT w = static_cast<INT>(image->GetWidth());
    INT h = static_cast<INT>(image->GetHeight());
    return DrawImage(image, Rect{x, y, w, h}, 0, 0, w, h);
}

// Draws at the bitmap's own size from the copy made at construction; later changes to the source
// Bitmap do not show.
Status Graphics::DrawCachedBitmap(const CachedBitmap* cached, INT x, INT y)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    if (!gc || !cached || !cached->m_impl->bitmap.IsOk())
        return InvalidParameter;
    const wxBitmap& b = cached->m_impl->bitmap;
    gc->DrawBitmap(b, x, y, b.GetWidth(), b.GetHeight());
    return Ok;
}

namespace {

wxFont toWxFont(const Font* font)
{
    // The size is the character height.
    wxFont f(WxFontInfoOfHeight(-font->m_size)
                 .FaceName(font->m_family)
                 .Bold((font->m_style & FontStyleBold) != 0)
                 .Italic((font->m_style & FontStyleItalic) != 0)
                 .Underlined((font->m_style & FontStyleUnderline) != 0));
    return f;
}

} // namespace

// The box starts at origin and takes the size of the text; the format does not affect it. Black is
// there because SetFont needs a colour, and has no bearing on the size.
Status Graphics::MeasureString(const std::string& text, const Font* font, const PointF& origin,
                               const StringFormat*, RectF* box)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    if (!gc || !font || !box)
        return InvalidParameter;
    gc->SetFont(toWxFont(font), *wxBLACK);
    double w = 0, h = 0;
    gc->GetTextExtent(wxString::FromUTF8(text), &w, &h);
    *box = RectF{origin.X, origin.Y, static_cast<REAL>(w), static_cast<REAL>(h)};
    return Ok;
}

// The layout positions the text but neither wraps nor clips it. Centred in a width of 100, text 60
// wide starts 20 to the right of X, and text 120 wide starts 10 to the left.
Status Graphics::DrawString(const std::string& text, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush)
{
    wxGraphicsContext* gc = m_impl->gc.get();
    auto* solid = dynamic_cast<const SolidBrush*>(brush);
    if (!gc || !font || !solid)
        return InvalidParameter;
    gc->SetFont(toWxFont(font), wxc(solid->GetColor()));
    wxString s = wxString::FromUTF8(text);
    double w = 0, h = 0;
    gc->GetTextExtent(s, &w, &h);
    double x = layout.X, y = layout.Y;
    // A width of 0 or less means there is no box to align in, so the text starts at X; the height
    // is treated the same way below.
    if (format && layout.Width > 0) {
        if (format->GetAlignment() == StringAlignmentCenter)
            x += (layout.Width - w) / 2;
        else if (format->GetAlignment() == StringAlignmentFar)
            x += layout.Width - w;
    }
    if (format && layout.Height > 0) {
        if (format->GetLineAlignment() == StringAlignmentCenter)
            y += (layout.Height - h) / 2;
        else if (format->GetLineAlignment() == StringAlignmentFar)
            y += layout.Height - h;
    }
    gc->DrawText(s, x, y);
    return Ok;
}

void Graphics::SetClip(const Rect& r)
{
    // wxWidgets intersects this with the clip already in force, so moving to another area takes a
    // ResetClip first.
    if (m_impl->gc)
        m_impl->gc->Clip(r.X, r.Y, r.Width, r.Height);
}

void Graphics::ResetClip()
{
    if (m_impl->gc)
        m_impl->gc->ResetClip();
}

} // namespace Gdiplus
