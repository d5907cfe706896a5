/*
 * Copies pixels between the packed ARGB of a Bitmap and the separate colour and alpha arrays of a
 * wxImage, in the same row order.
 */
#include "platform/gdiplus/WxImageConvert.h"

namespace Gdiplus {

wxImage ToWxImage(const Bitmap& b, const ImageAttributes* attributes)
{
    int w = static_cast<int>(b.GetWidth());
    int h = static_cast<int>(b.GetHeight());
    // The false skips clearing, as the loop writes all the bytes.
    wxImage image(w, h, false);
    // Without this GetAlpha would return null.
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (int i = 0; i < w * h; ++i) {
        ARGB p = b.Pixels()[i];
        rgb[3 * i] = BYTE(p >> 16);
        rgb[3 * i + 1] = BYTE(p >> 8);
        rgb[3 * i + 2] = BYTE(p);
        // A keyed pixel keeps its colour and loses its alpha.
        alpha[i] = attributes && attributes->IsKeyed(p) ? 0 : BYTE(p >> 24);
    }
    return image;
}

void FromWxImage(const wxImage& image, Bitmap& b)
{
    int w = image.GetWidth();
    int h = image.GetHeight();
    std::vector<ARGB> pixels(static_cast<std::size_t>(w) * h);
    const unsigned char* rgb = image.GetData();
    // An image without alpha becomes fully opaque.
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (int i = 0; i < w * h; ++i)
        pixels[i] = MakeARGB(alpha ? alpha[i] : 0xFF, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    b.Assign(w, h, std::move(pixels));
}

} // namespace Gdiplus
