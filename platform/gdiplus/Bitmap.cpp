#include "platform/gdiplus/Bitmap.h"

namespace Gdiplus {

Bitmap::Bitmap(INT width, INT height, ARGB fill)
{
    if (width <= 0 || height <= 0) {
        m_status = InvalidParameter;
        return;
    }
    Assign(width, height, std::vector<ARGB>(static_cast<std::size_t>(width) * height, fill));
}

void Bitmap::Assign(INT width, INT height, std::vector<ARGB> pixels)
{
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    m_status = Ok;
}

} // namespace Gdiplus
