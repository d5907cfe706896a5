// A 32-bit ARGB bitmap held in memory (not premultiplied), row by row.
#pragma once

#include "platform/gdiplus/GdiPlusTypes.h"
#include "platform/ui/GdiBitmap.h"

#include <vector>

namespace Gdiplus {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(INT width, INT height, ARGB fill = 0);
    virtual ~Bitmap() = default;
    // An opaque copy of a GDI bitmap (the palette is not used); status
    // InvalidParameter when the handle holds no bitmap. The caller deletes it.
    static Bitmap* FromHBITMAP(HBITMAP bitmap, HPALETTE palette);

    UINT GetWidth() const { return static_cast<UINT>(m_width); }
    UINT GetHeight() const { return static_cast<UINT>(m_height); }
    Status GetLastStatus() const { return m_status; }
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }

    ARGB GetPixel(INT x, INT y) const { return m_pixels[static_cast<std::size_t>(y * m_width + x)]; }
    void SetPixel(INT x, INT y, ARGB c) { m_pixels[static_cast<std::size_t>(y * m_width + x)] = c; }
    const ARGB* Pixels() const { return m_pixels.data(); }
    ARGB* Pixels() { return m_pixels.data(); }
    // Replaces the pixels (width x height values).
    void Assign(INT width, INT height, std::vector<ARGB> pixels);

protected:
    INT m_width = 0;
    INT m_height = 0;
    std::vector<ARGB> m_pixels;
    Status m_status = Ok;
};

} // namespace Gdiplus
