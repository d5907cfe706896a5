/*
 * Draws GDI bitmaps through wxWidgets and turns image resources into GDI bitmaps. The three copy
 * functions read the bitmap into a wxImage, adjust it if needed and share one drawing helper.
 * Loading goes the other way, from encoded data or a generator to 32-bit pixels with red in bits
 * 16 to 23.
 */
#include "platform/ui/BitmapBlit.h"

#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include <vector>

namespace {

wxImage toImage(HBITMAP bitmap)
{
    BITMAP info;
    if (!GetObject(bitmap, sizeof(info), &info))
        return wxImage();
    // Uses one 32-bit word per pixel, so 0x00FF8000 becomes the bytes 255, 128, 0. The image is
    // created uncleared because the loop overwrites every byte.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(info.bmWidth) * info.bmHeight);
    GetBitmapBits(bitmap, static_cast<LONG>(pixels.size() * sizeof(std::uint32_t)), pixels.data());
    wxImage image(info.bmWidth, info.bmHeight, false);
    unsigned char* rgb = image.GetData();
    for (std::uint32_t p : pixels) {
        *rgb++ = static_cast<unsigned char>(p >> 16);
        *rgb++ = static_cast<unsigned char>(p >> 8);
        *rgb++ = static_cast<unsigned char>(p);
    }
    return image;
}

BOOL draw(HDC hdc, int x, int y, const wxImage& image, bool masked)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc || !image.IsOk())
        return FALSE;
    // Subtracting the context's offset gives the wxDC position: x = 50 with an offset of 20 draws
    // at 30.
    dc->DrawBitmap(wxBitmap(image), x - hdc->offset.x, y - hdc->offset.y, masked);
    return TRUE;
}

HBITMAP fromPixels(int width, int height, std::vector<std::uint32_t> pixels)
{
    // Clears the alpha byte, so 0x80FF0000 is stored as 0x00FF0000.
    for (std::uint32_t& p : pixels)
        p &= 0x00FFFFFF;
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

HBITMAP decode(const ImageResource& res)
{
    if (res.generator) {
        ImagePixels p = res.generator();
        // The pixel count must match the size, or CreateBitmap would read beyond the end of the
        // vector.
        if (p.width <= 0 || p.height <= 0 || p.pixels.size() != static_cast<std::size_t>(p.width) * p.height)
            return nullptr;
        return fromPixels(p.width, p.height, std::move(p.pixels));
    }
    // The static initialiser registers the wxWidgets image formats once, before the first LoadFile
    // needs them.
    static const bool handlers = (wxInitAllImageHandlers(), true);
    (void)handlers;
    wxMemoryInputStream stream(res.data, res.size);
    wxImage image;
    if (!res.data || !image.LoadFile(stream, wxBITMAP_TYPE_ANY))
        return nullptr;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
    const unsigned char* rgb = image.GetData();
    for (std::uint32_t& p : pixels) {
        p = (std::uint32_t(rgb[0]) << 16) | (std::uint32_t(rgb[1]) << 8) | rgb[2];
        rgb += 3;
    }
    return fromPixels(image.GetWidth(), image.GetHeight(), std::move(pixels));
}

} // namespace

BOOL BitBltBitmap(HDC hdc, int x, int y, HBITMAP bitmap)
{
    return draw(hdc, x, y, toImage(bitmap), false);
}

BOOL StretchBltBitmap(HDC hdc, const RECT& dest, HBITMAP bitmap)
{
    wxImage image = toImage(bitmap);
    // Scale needs a positive size, so an empty or inverted rectangle is refused.
    if (!image.IsOk() || RectWidth(dest) <= 0 || RectHeight(dest) <= 0)
        return FALSE;
    return draw(hdc, dest.left, dest.top, image.Scale(RectWidth(dest), RectHeight(dest), wxIMAGE_QUALITY_NEAREST),
                false);
}

BOOL TransparentBltBitmap(HDC hdc, int x, int y, HBITMAP bitmap, COLORREF key)
{
    wxImage image = toImage(bitmap);
    if (!image.IsOk())
        return FALSE;
    // A COLORREF has red in its low byte, unlike the pixels here, so the key is passed channel by
    // channel. Only exact matches are left out.
    image.SetMaskColour(GetRValue(key), GetGValue(key), GetBValue(key));
    return draw(hdc, x, y, image, true);
}

HBITMAP LoadBitmapResource(UINT id)
{
    ImageResource res;
    // BITMAP is tried only when no PNG has this id; a PNG that cannot be decoded gives null.
    if (FindImageResource(id, RT_PNG_NAME, res) || FindImageResource(id, RT_BITMAP_NAME, res))
        return decode(res);
    return nullptr;
}
