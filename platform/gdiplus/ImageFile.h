// Saving a bitmap as an image file, the format chosen by the file's
// extension (as the GDI+ image class saves by encoder).
#pragma once

#include "platform/gdiplus/Bitmap.h"

#include <string>

namespace Gdiplus {

// InvalidParameter for an empty bitmap or an extension no encoder knows,
// GenericError when the file cannot be written.
Status SaveImageFile(const Bitmap& bitmap, const std::string& path);

} // namespace Gdiplus
