// A bitmap decoded from one of the program's image resources.
#pragma once

#include "platform/gdiplus/Bitmap.h"

namespace Gdiplus {

class ResBitmap : public Bitmap {
public:
    ResBitmap() = default;
    // Loads only when the id is not 0. The module is kept for the program's
    // interface; every resource lives in the one program image.
    ResBitmap(void* module, UINT id, const char* type);
    // True when the image was decoded; the status says why not:
    // InvalidParameter for an id or type that has no image, GenericError
    // for data that cannot be decoded.
    bool LoadFromResource(void* module, UINT id, const char* type);
};

} // namespace Gdiplus
