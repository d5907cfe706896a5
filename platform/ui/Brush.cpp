/*
 * Implements brush handles and the drawing attributes of a device context. Each brush is entered
 * in a locked registry on creation, and functions that receive a handle look it up there before
 * reading it. Solid fills go to FillSolidRect, while pattern fills repeat a cached bitmap aligned
 * to the context's brush origin. The origin is stored without the context's offset, so setters,
 * getters and fills must all convert in the same way.
 */
#include "platform/ui/Brush.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <memory>
#include <mutex>
#include <set>
#include <vector>

// One struct serves all kinds: colour matters only for Solid, and the size, pixels and bitmap only
// for Pattern. Pixels do not change after creation, so the cached bitmap stays valid.
struct HBRUSH__ {
    BrushInfo::Kind kind = BrushInfo::Null;
    COLORREF colour = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool stock = false;
    std::unique_ptr<wxBitmap> bitmap; // made on first fill
};

namespace {

struct Brushes {
    std::mutex mutex;
    std::set<HBRUSH> live;
};

// Never destroyed: brushes kept in static objects go away after it.
Brushes& brushes()
{
    static Brushes* b = new Brushes;
    return *b;
}

HBRUSH remember(HBRUSH brush)
{
    std::lock_guard<std::mutex> lock(brushes().mutex);
    brushes().live.insert(brush);
    return brush;
}

// Looks the pointer up without dereferencing it, so null and deleted handles are simply not found.
// The lock covers the lookup only, not later use of the brush.
bool isBrush(HBRUSH brush)
{
    std::lock_guard<std::mutex> lock(brushes().mutex);
    return brush && brushes().live.count(brush) > 0;
}

// The % operator keeps the sign of the value, which would give a negative pixel index: -3 % 8 is
// -3, and adding 8 gives 5.
int wrap(int value, int size)
{
    int m = value % size;
    return m < 0 ? m + size : m;
}

const wxBitmap& patternBitmap(HBRUSH brush)
{
    if (!brush->bitmap) {
        wxImage image(brush->width, brush->height);
        unsigned char* rgb = image.GetData();
        for (std::size_t i = 0; i < brush->pixels.size(); ++i) {
            std::uint32_t p = brush->pixels[i];
            rgb[3 * i] = static_cast<unsigned char>(p >> 16);
            rgb[3 * i + 1] = static_cast<unsigned char>(p >> 8);
            rgb[3 * i + 2] = static_cast<unsigned char>(p);
        }
        brush->bitmap = std::make_unique<wxBitmap>(image);
    }
    return *brush->bitmap;
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto* brush = new HBRUSH__;
    brush->kind = BrushInfo::Solid;
    brush->colour = colour & 0xFFFFFF;
    return remember(brush);
}

HBRUSH CreatePatternBrush(int width, int height, const std::uint32_t* pixels)
{
    if (width <= 0 || height <= 0 || !pixels)
        return nullptr;
    auto* brush = new HBRUSH__;
    brush->kind = BrushInfo::Pattern;
    brush->width = width;
    brush->height = height;
    // The pixels are copied, so the caller's buffer may go as soon as this returns.
    brush->pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    return remember(brush);
}

HBRUSH CreatePatternBrush(MemoryDC& bitmap)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bitmap.Width()) * bitmap.Height());
    bitmap.ReadPixels(pixels.data());
    return CreatePatternBrush(bitmap.Width(), bitmap.Height(), pixels.data());
}

HBRUSH GetStockBrush(int index)
{
    if (index != NULL_BRUSH)
        return nullptr;
    // Made on the first request and shared by later callers. Its kind keeps the default Null, and
    // the stock flag stops DeleteObject from freeing it.
    static HBRUSH nullBrush = [] {
        auto* brush = new HBRUSH__;
        brush->stock = true;
        return remember(brush);
    }();
    return nullBrush;
}

BOOL DeleteObject(HBRUSH brush)
{
    if (!isBrush(brush))
        return FALSE;
    // Deleting a stock brush reports success but leaves it alive, as other callers hold the same
    // handle.
    if (brush->stock)
        return TRUE;
    {
        std::lock_guard<std::mutex> lock(brushes().mutex);
        // Leaves the registry before the memory is freed, so a later lookup of this handle fails.
        brushes().live.erase(brush);
    }
    delete brush;
    return TRUE;
}

bool GetBrushInfo(HBRUSH brush, BrushInfo& info)
{
    if (!isBrush(brush))
        return false;
    info.kind = brush->kind;
    info.colour = brush->colour;
    info.width = brush->width;
    info.height = brush->height;
    // The pointer is borrowed from the brush and is valid only until that brush is deleted; it is
    // null for a brush without pixels.
    info.pixels = brush->pixels.empty() ? nullptr : brush->pixels.data();
    return true;
}

COLORREF BrushColourAt(HBRUSH brush, HDC hdc, POINT p)
{
    if (!isBrush(brush) || brush->kind == BrushInfo::Null)
        return CLR_INVALID;
    if (brush->kind == BrushInfo::Solid)
        return brush->colour;
    POINT org = hdc ? hdc->brushOrg : POINT{0, 0};
    POINT offset = hdc ? hdc->offset : POINT{0, 0};
    // Maps the point into the tile: p.x = 3 with origin 5, no offset and width 8 gives -2, which
    // wraps to column 6.
    int x = wrap(p.x - offset.x - org.x, brush->width);
    int y = wrap(p.y - offset.y - org.y, brush->height);
    std::uint32_t argb = brush->pixels[static_cast<std::size_t>(y) * brush->width + x];
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

BOOL FillRect(HDC hdc, const RECT& r, HBRUSH brush)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc || !isBrush(brush))
        return FALSE;
    // Having nothing to paint counts as success; only a missing context or an unknown brush gives
    // FALSE.
    if (brush->kind == BrushInfo::Null || RectWidth(r) <= 0 || RectHeight(r) <= 0)
        return TRUE;
    if (brush->kind == BrushInfo::Solid)
        return FillSolidRect(hdc, r, brush->colour);
    wxRect area(r.left - hdc->offset.x, r.top - hdc->offset.y, RectWidth(r), RectHeight(r));
    const wxBitmap& tile = patternBitmap(brush);
    // Tiles at the edges reach beyond the area, so drawing is clipped to it until the clipper goes
    // out of scope.
    wxDCClipper clip(*dc, area);
    // Moves back to the tile boundary at or before the area: with area.x = 10, origin 0 and width
    // 8, tiling starts at 8.
    int x0 = area.x - wrap(area.x - hdc->brushOrg.x, brush->width);
    int y0 = area.y - wrap(area.y - hdc->brushOrg.y, brush->height);
    // GetBottom and GetRight of a wxRect name the last pixel inside, hence the + 1 for an
    // exclusive bound.
    for (int y = y0; y < area.GetBottom() + 1; y += brush->height)
        for (int x = x0; x < area.GetRight() + 1; x += brush->width)
            dc->DrawBitmap(tile, x, y, false);
    return TRUE;
}

namespace {

// Member pointers let text and background colour share this code. Besides storing the low 24 bits,
// it sets the flag that marks the colour as explicitly chosen, and returns the previous colour.
COLORREF setColour(HDC hdc, COLORREF HDC__::*colour, bool HDC__::*set, COLORREF value)
{
    if (!hdc)
        return CLR_INVALID;
    COLORREF old = hdc->*colour;
    hdc->*colour = value & 0xFFFFFF;
    hdc->*set = true;
    return old;
}

} // namespace

COLORREF SetTextColor(HDC hdc, COLORREF colour)
{
    return setColour(hdc, &HDC__::textColour, &HDC__::textColourSet, colour);
}

COLORREF GetTextColor(HDC hdc)
{
    return hdc ? hdc->textColour : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour)
{
    return setColour(hdc, &HDC__::bkColour, &HDC__::bkColourSet, colour);
}

COLORREF GetBkColor(HDC hdc)
{
    return hdc ? hdc->bkColour : CLR_INVALID;
}

int SetBkMode(HDC hdc, int mode)
{
    // An unknown mode is refused with 0 and leaves the current one unchanged.
    if (!hdc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int old = hdc->bkMode;
    hdc->bkMode = mode;
    hdc->bkModeSet = true;
    return old;
}

int GetBkMode(HDC hdc)
{
    return hdc ? hdc->bkMode : 0;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old)
{
    if (!hdc)
        return FALSE;
    // The old origin must be read before it is overwritten.
    if (old)
        GetBrushOrgEx(hdc, old);
    // With an offset of 20, an x of 30 is stored as 10, and GetBrushOrgEx adds the 20 back.
    hdc->brushOrg = POINT{x - hdc->offset.x, y - hdc->offset.y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, POINT* origin)
{
    if (!hdc || !origin)
        return FALSE;
    *origin = POINT{hdc->brushOrg.x + hdc->offset.x, hdc->brushOrg.y + hdc->offset.y};
    return TRUE;
}

// Owns a separate HDC__, so attributes set on it affect no other context and end with this object.
AttributeDC::AttributeDC() : m_hdc(new HDC__) {}

AttributeDC::~AttributeDC()
{
    delete m_hdc;
}
