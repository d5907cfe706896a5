// Conversions between Bitmap and wxImage (units that use wxWidgets only).
#pragma once

#include "platform/gdiplus/Bitmap.h"
#include "platform/gdiplus/Graphics.h"

#include <wx/image.h>

namespace Gdiplus {

// The bitmap with alpha; pixels the attributes key out become transparent.
wxImage ToWxImage(const Bitmap& bitmap, const ImageAttributes* attributes = nullptr);
void FromWxImage(const wxImage& image, Bitmap& bitmap);

} // namespace Gdiplus
