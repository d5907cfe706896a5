/*
 * Holds pixels in memory and copies them out of GDI bitmaps. Assign sets size, pixels and status
 * together, so the three stay in step.
 */
#include "platform/gdiplus/Bitmap.h"

namespace Gdiplus {

Bitmap::Bitmap(INT width, INT height, ARGB fill)
{
    if (width <= 0 || height <= 0) {
        m_status = InvalidParameter;
        return;
    }
    // The cast comes before the product, so the pixel count is computed in size_t and not in INT.
    Assign(width, height, std::vector<ARGB>(static_cast<std::size_t>(width) * height, fill));
}

void Bitmap::Assign(INT width, INT height, std::vector<ARGB> pixels)
{
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    m_status = Ok;
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE)
{
    auto* bitmap = new Bitmap;
    BITMAP info;
    if (!GetObject(hbm, sizeof info, &info)) {
        bitmap->m_status = InvalidParameter;
        return bitmap;
    }
    std::vector<ARGB> pixels(static_cast<std::size_t>(info.bmWidth) * static_cast<std::size_t>(info.bmHeight));
    GetBitmapBits(hbm, static_cast<LONG>(pixels.size() * sizeof(ARGB)), pixels.data());
    // GDI leaves the top byte without a meaning as alpha, so it is forced to 0xFF.
    for (ARGB& p : pixels)
        p |= 0xFF000000;
    bitmap->Assign(info.bmWidth, info.bmHeight, std::move(pixels));
    return bitmap;
}

} // namespace Gdiplus
