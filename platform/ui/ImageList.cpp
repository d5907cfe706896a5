/*
 * Keeps lists of equally sized images in memory. ImageList_AddMasked cuts a strip into separate
 * images and applies the mask colour at that moment, so ImageList_GetImage can hand out copies
 * whose alpha byte already holds the transparency. Null lists and indices out of range give an
 * empty image.
 */
#include "platform/ui/ImageList.h"

#include <algorithm>
#include <vector>

struct HIMAGELIST__ {
    int cx = 0;
    int cy = 0;
    std::vector<ImagePixels> images;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int)
{
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* list = new HIMAGELIST__{cx, cy, {}};
    list->images.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    delete list;
    return list != nullptr;
}

int ImageList_AddMasked(HIMAGELIST list, const ImagePixels& strip, COLORREF mask)
{
    if (!list || strip.height < list->cy || strip.width < list->cx ||
        strip.pixels.size() < std::size_t(strip.width) * std::size_t(strip.height))
        return -1;
    // A COLORREF has red in its low byte, the pixels have it in bits 16 to 23: RGB(255, 0, 128)
    // becomes 0xFF0080.
    std::uint32_t key = (std::uint32_t(GetRValue(mask)) << 16) | (std::uint32_t(GetGValue(mask)) << 8) | GetBValue(mask);
    int first = static_cast<int>(list->images.size());
    // Columns left over at the right are ignored: a strip 50 wide with cx 16 gives three images.
    for (int left = 0; left + list->cx <= strip.width; left += list->cx) {
        ImagePixels image{list->cx, list->cy, {}};
        for (int y = 0; y < list->cy; ++y)
            for (int x = 0; x < list->cx; ++x) {
                std::uint32_t p = strip.pixels[std::size_t(y) * strip.width + left + x];
                // The strip's own alpha plays no part: a pixel ends up either fully transparent or
                // fully opaque.
                image.pixels.push_back((p & 0xFFFFFF) == key ? 0 : (p | 0xFF000000u));
            }
        list->images.push_back(std::move(image));
    }
    return first;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return list ? static_cast<int>(list->images.size()) : 0;
}

SIZE ImageList_GetIconSize(HIMAGELIST list)
{
    return list ? SIZE{list->cx, list->cy} : SIZE{0, 0};
}

ImagePixels ImageList_GetImage(HIMAGELIST list, int index)
{
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return {};
    return list->images[static_cast<std::size_t>(index)];
}
