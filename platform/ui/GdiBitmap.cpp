/*
 * Keeps bitmaps in plain memory: an HBITMAP points to a heap record with the size and one vector
 * of 32-bit pixels, rows packed without padding. GetObject and GetBitmapBits copy out of that
 * record, and the DeleteObject overload here frees it, which CBitmap reaches through its base
 * class.
 */
#include "platform/ui/GdiBitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct HBITMAP__ {
    LONG width;
    LONG height;
    std::vector<std::uint32_t> pixels;
};

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || planes != 1 || bitsPerPixel != 32)
        return nullptr;
    // The vector starts out zeroed, which is the black bitmap; otherwise bits must hold width *
    // height * 4 bytes.
    auto* bitmap = new HBITMAP__{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    if (bits)
        std::memcpy(bitmap->pixels.data(), bits, bitmap->pixels.size() * sizeof(std::uint32_t));
    return bitmap;
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (!bitmap)
        return FALSE;
    delete bitmap;
    return TRUE;
}

int GetObject(HBITMAP bitmap, int size, BITMAP* out)
{
    if (!bitmap || !out || size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    *out = BITMAP{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
    return sizeof(BITMAP);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits)
{
    if (!bitmap || !bits || count <= 0)
        return 0;
    // A 2 x 2 bitmap holds 16 bytes, so a count of 100 copies 16.
    LONG n = std::min<LONG>(count, static_cast<LONG>(bitmap->pixels.size() * sizeof(std::uint32_t)));
    std::memcpy(bits, bitmap->pixels.data(), static_cast<std::size_t>(n));
    return n;
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // The held handle is tested first, so no second bitmap is created that nobody would own;
    // Attach turns a null handle into FALSE.
    return !m_hObject && Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
