/*
 * Draws into a vector of 32-bit pixels kept row by row. Shapes and images write the pixels
 * directly, while text goes through Pango and Cairo on a surface that wraps the same memory. The
 * clip rectangle is cut to the layer when it is set, so the clip test is also the bounds check for
 * direct writes. Scrolling, reading and combining layers do not consult the clip. Whatever changes
 * the layer's size also resets the clip.
 */
#include "platform/ui/PixelLayer.h"

#include "platform/ui/FontHeight.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

// A COLORREF has red in its low byte and a pixel has blue there, so the two change places:
// RGB(255, 128, 0) is 0x0080FF as a COLORREF and 0xFF8000 as a pixel.
std::uint32_t toPixel(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF toColorRef(std::uint32_t p)
{
    return RGB(BYTE(p >> 16), BYTE(p >> 8), BYTE(p));
}

// Rectangles that do not meet give a zero width or height, never a negative one: left 10 and right
// 5 become 10 and 10. The fill loops and counts rely on this.
RECT intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// A LOGFONT as Pango describes it: the absolute height in pixels, weight, slant.
PangoFontDescription* describe(const LOGFONT& font)
{
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.lfFaceName[0] ? font.lfFaceName : "Sans");
    const double height = CharacterHeightOf(font.lfHeight);
    // A character height of zero or less falls back to 12 pixels. Pango counts in units of
    // 1/PANGO_SCALE.
    pango_font_description_set_absolute_size(d, (height > 0 ? height : 12) * PANGO_SCALE);
    // Weight 0 asks for the default and becomes FW_NORMAL; other values are held between 100 and
    // 1000.
    pango_font_description_set_weight(d, PangoWeight(std::clamp<LONG>(font.lfWeight ? font.lfWeight : FW_NORMAL, 100, 1000)));
    pango_font_description_set_style(d, font.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// The caller owns the layout and must release it with g_object_unref. The layout keeps its own
// copy of the font description, so that one is freed here.
PangoLayout* makeLayout(cairo_t* cr, const std::string& text, const LOGFONT& font)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = describe(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.c_str(), int(text.size()));
    return layout;
}

void setColour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

} // namespace

void PixelLayer::Create(int width, int height, COLORREF fill)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_pixels.assign(std::size_t(m_width) * std::size_t(m_height), toPixel(fill));
    ResetClip();
}

void PixelLayer::Assign(int width, int height, const std::uint32_t* argb)
{
    // Create clamps the size and resets the clip. The loop then counts the pixels really held, so
    // a zero or negative size reads nothing from argb.
    Create(width, height);
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        m_pixels[i] = argb[i] & kRgbMask;
}

// Right and bottom are exclusive. No point outside the layer passes, which is what makes the index
// in Put and DrawImage valid.
bool PixelLayer::Inside(int x, int y) const
{
    return x >= m_clip.left && x < m_clip.right && y >= m_clip.top && y < m_clip.bottom;
}

void PixelLayer::Put(int x, int y, std::uint32_t pixel)
{
    if (Inside(x, y))
        m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = pixel;
}

COLORREF PixelLayer::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return toColorRef(m_pixels[std::size_t(y) * std::size_t(m_width) + std::size_t(x)]);
}

void PixelLayer::SetPixel(int x, int y, COLORREF colour)
{
    Put(x, y, toPixel(colour));
}

void PixelLayer::SetClip(const RECT& clip)
{
    // Without this cut to the layer, Inside would let through points that have no pixel.
    m_clip = intersect(clip, RECT{0, 0, m_width, m_height});
}

void PixelLayer::ResetClip()
{
    m_clip = RECT{0, 0, m_width, m_height};
}

void PixelLayer::FillRect(const RECT& rect, COLORREF colour)
{
    RECT r = intersect(rect, m_clip);
    std::uint32_t p = toPixel(colour);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(m_pixels.begin() + std::ptrdiff_t(y) * m_width + r.left, r.right - r.left, p);
}

// Bresenham's method for every direction: err holds the distance from the true line, with dy kept
// negative. From (0,0) to (3,1) err starts at 2 and the points drawn are (0,0), (1,0) and (2,1).
// Equal ends draw nothing.
void PixelLayer::Line(POINT from, POINT to, COLORREF colour)
{
    std::uint32_t p = toPixel(colour);
    int dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    int dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    int err = dx + dy;
    int x = from.x, y = from.y;
    while (x != to.x || y != to.y) {
        Put(x, y, p);
        int e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
}

void PixelLayer::Draw3dRect(const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The two topLeft strips stop one pixel short, so the top-right and bottom-left corners belong
    // to bottomRight.
    FillRect(RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillRect(RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    FillRect(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    FillRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void PixelLayer::Polygon(const POINT* points, int count, COLORREF pen, COLORREF brush)
{
    if (!points || count < 2)
        return;
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i)
        top = std::min<int>(top, points[i].y), bottom = std::max<int>(bottom, points[i].y);
    std::uint32_t fill = toPixel(brush);
    std::vector<double> crossings;
    // Alternate fill: pixels whose centres lie inside.
    for (int y = top; y <= bottom; ++y) {
        // Rows are sampled at their centres. Corners have whole coordinates, so none lies exactly
        // on a sampled row.
        double cy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            POINT a = points[i], b = points[(i + 1) % count];
            // Only edges with ends on different sides of the row count. This leaves out horizontal
            // edges, which would divide by zero, and gives a closed outline an even number of
            // crossings.
            if ((a.y <= cy) != (b.y <= cy))
                crossings.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair up as entry and exit. For 2.0 and 5.0, x runs from 2 to 4, as the
        // centre 4.5 is inside and 5.5 is not.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = int(std::ceil(crossings[i] - 0.5)); x + 0.5 < crossings[i + 1]; ++x)
                Put(x, y, fill);
    }
    // Drawn after the fill so that the pen stays on top. Line omits its last point, but the next
    // edge starts there, so the outline closes without gaps.
    for (int i = 0; i < count; ++i)
        Line(points[i], points[(i + 1) % count], pen);
}

void PixelLayer::ScrollLeft(const RECT& rect, int dx)
{
    RECT r = intersect(rect, RECT{0, 0, m_width, m_height});
    int width = r.right - r.left;
    // A shift of the full width or more would leave no pixel to move, so the rectangle stays as it
    // is.
    if (dx == 0 || std::abs(dx) >= width)
        return;
    // Source and target overlap, so the copy runs forwards for a left shift and backwards for a
    // right one; otherwise pixels would be overwritten before they are read. With dx 2 and columns
    // 0 to 4, columns 2 to 4 land on 0 to 2, and 3 and 4 keep their pixels.
    for (int y = r.top; y < r.bottom; ++y) {
        auto row = m_pixels.begin() + std::ptrdiff_t(y) * m_width;
        if (dx > 0)
            std::copy(row + r.left + dx, row + r.right, row + r.left);
        else
            std::copy_backward(row + r.left, row + r.right + dx, row + r.right);
    }
}

// The surface borrows m_pixels instead of copying it, so draw must not resize the layer. The clip
// is set before draw runs, and any clip draw adds can only narrow it.
template <class Draw>
void PixelLayer::DrawWithCairo(Draw draw)
{
    if (IsEmpty())
        return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(m_pixels.data()), CAIRO_FORMAT_RGB24, m_width, m_height, m_width * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_rectangle(cr, m_clip.left, m_clip.top, m_clip.right - m_clip.left, m_clip.bottom - m_clip.top);
    cairo_clip(cr);
    draw(cr);
    cairo_destroy(cr);
    // Flushing makes sure all drawing has reached m_pixels before the surface goes.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

void PixelLayer::TextOut(int x, int y, const std::string& text, const LOGFONT& font, UINT align, COLORREF colour)
{
    DrawWithCairo([&](cairo_t* cr) {
        PangoLayout* layout = makeLayout(cr, text, font);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        // TA_CENTER (6) contains the bit of TA_RIGHT (2), and TA_BASELINE (24) that of TA_BOTTOM
        // (8), so the wider value is compared whole and first.
        double ox = (align & TA_CENTER) == TA_CENTER ? -logical.width / 2.0
                  : (align & TA_RIGHT) ? -double(logical.width) : 0.0;
        double oy = (align & TA_BASELINE) == TA_BASELINE ? -pango_layout_get_baseline(layout) / double(PANGO_SCALE)
                  : (align & TA_BOTTOM) ? -double(logical.height) : 0.0;
        // Moving the origin to the point before turning makes the text turn about its alignment
        // point. Cairo's positive angles go clockwise on a top-down surface, hence the minus: an
        // escapement of 900 gives a quarter turn with the text running upwards.
        cairo_translate(cr, x, y);
        cairo_rotate(cr, -font.lfEscapement * M_PI / 1800.0);
        cairo_move_to(cr, ox, oy);
        setColour(cr, colour);
        pango_cairo_show_layout(cr, layout);
        g_object_unref(layout);
    });
}

int PixelLayer::DrawText(const std::string& text, RECT& rect, const LOGFONT& font, UINT format, COLORREF colour)
{
    int height = 0;
    // Measuring and drawing share this code so that both lay the text out by the same settings.
    auto lay = [&](cairo_t* cr, bool drawing) {
        PangoLayout* layout = makeLayout(cr, text, font);
        int width = rect.right - rect.left;
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            // At least 1, because Pango takes a negative width as no width at all.
            pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            // With a height set, Pango wraps until the rectangle is full and then puts the
            // ellipsis in; without one it would keep each paragraph to a single line.
            if (format & DT_END_ELLIPSIS)
                pango_layout_set_height(layout, std::max<int>(rect.bottom - rect.top, 1) * PANGO_SCALE);
        } else if (format & DT_END_ELLIPSIS) {
            pango_layout_set_width(layout, std::max(width, 1) * PANGO_SCALE);
        }
        if (format & DT_END_ELLIPSIS)
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_alignment(layout, (format & DT_CENTER) ? PANGO_ALIGN_CENTER
                                           : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
        PangoRectangle logical;
        pango_layout_get_pixel_extents(layout, nullptr, &logical);
        height = logical.height;
        if (!drawing) {
            rect.right = rect.left + logical.width;
            rect.bottom = rect.top + logical.height;
        } else {
            double x = rect.left;
            // A negative width means none was set, so Pango has no box to align in and x is worked
            // out here: a text 40 wide in a rectangle from 0 to 100 is centred at 30. With a width
            // set, the layout aligns itself from rect.left.
            if (pango_layout_get_width(layout) < 0)
                x = (format & DT_CENTER) ? rect.left + (width - logical.width) / 2.0
                  : (format & DT_RIGHT) ? double(rect.right - logical.width) : double(rect.left);
            double y = rect.top;
            // Vertical placement applies only together with DT_SINGLELINE; other text starts at
            // the top.
            if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
                y = rect.top + (rect.bottom - rect.top - logical.height) / 2.0;
            else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
                y = double(rect.bottom - logical.height);
            cairo_rectangle(cr, rect.left, rect.top, width, rect.bottom - rect.top);
            cairo_clip(cr);
            // Whole pixels only: a centred start of 29.5 becomes 29.
            cairo_move_to(cr, std::floor(x), std::floor(y));
            setColour(cr, colour);
            pango_cairo_show_layout(cr, layout);
        }
        g_object_unref(layout);
    };
    // Measuring uses a throwaway surface, so it also works on an empty layer. Drawing on an empty
    // layer never runs lay and returns 0.
    if (format & DT_CALCRECT) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(surface);
        lay(cr, false);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    } else {
        DrawWithCairo([&](cairo_t* cr) { lay(cr, true); });
    }
    return height;
}

SIZE PixelLayer::MeasureText(const std::string& text, const LOGFONT& font)
{
    LOGFONT flat = font;
    flat.lfEscapement = 0;
    RECT r{0, 0, 0, 0};
    // An empty layer is enough, since DT_CALCRECT never touches its pixels.
    PixelLayer none;
    none.DrawText(text, r, flat, DT_SINGLELINE | DT_CALCRECT, 0);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void PixelLayer::DrawImage(int x, int y, const ImagePixels& image)
{
    for (int row = 0; row < image.height; ++row)
        for (int col = 0; col < image.width; ++col) {
            int px = x + col, py = y + row;
            if (!Inside(px, py))
                continue;
            std::uint32_t src = image.pixels[std::size_t(row) * image.width + col];
            std::uint32_t a = src >> 24;
            std::uint32_t& dst = m_pixels[std::size_t(py) * m_width + px];
            std::uint32_t out = 0;
            // Each channel is mixed by plain, not premultiplied, alpha: source 200 over 100 at
            // alpha 128 gives 38300 / 255 = 150. Alpha 0 keeps the layer's pixel and 255 replaces
            // it.
            for (int shift = 0; shift <= 16; shift += 8) {
                std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
                out |= ((s * a + d * (255 - a)) / 255) << shift;
            }
            dst = out;
        }
}

void PixelLayer::CopyFrom(const PixelLayer& source)
{
    m_width = source.m_width;
    m_height = source.m_height;
    m_pixels = source.m_pixels;
    ResetClip();
}

void PixelLayer::OrFrom(const PixelLayer& source)
{
    // Only the area both layers cover is combined; the rest of this layer stays. Black source
    // pixels change nothing.
    int w = std::min(m_width, source.m_width), h = std::min(m_height, source.m_height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m_pixels[std::size_t(y) * m_width + x] |= source.m_pixels[std::size_t(y) * source.m_width + x] & kRgbMask;
}
