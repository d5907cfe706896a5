/*
 * Shows a layer by copying its pixels into a wxImage and drawing that as a bitmap on the DC.
 */
#include "platform/ui/PixelLayer.h"

#include "platform/ui/WxDc.h"

#include <wx/bitmap.h>
#include <wx/image.h>

BOOL DrawPixelLayer(HDC hdc, int x, int y, const PixelLayer& layer)
{
    wxDC* dc = WxDcOf(hdc);
    if (!dc || layer.IsEmpty())
        return FALSE;
    // The image memory is not cleared first, because the loop writes every byte.
    wxImage image(layer.Width(), layer.Height(), false);
    unsigned char* rgb = image.GetData();
    const std::uint32_t* p = layer.Pixels();
    for (int i = 0; i < layer.Width() * layer.Height(); ++i) {
        rgb[3 * i] = static_cast<unsigned char>(p[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(p[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(p[i]);
    }
    // The DC's offset is taken off: x 50 with offset 20 draws at 30.
    dc->DrawBitmap(wxBitmap(image), x - hdc->offset.x, y - hdc->offset.y);
    return TRUE;
}
