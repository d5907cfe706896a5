// Image resources compiled into the program and found by id and type.
// Images are PNG data, or drawn by a function of the program when first
// asked for. Types: "PNG" and "BITMAP" (RT_BITMAP).
#pragma once

#include "platform/win/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* RT_BITMAP_NAME = "BITMAP";
constexpr const char* RT_PNG_NAME = "PNG";

// Width, height and 0xAARRGGBB pixels of a drawn image.
struct ImagePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
using ImageGenerator = ImagePixels (*)();

void RegisterImageResource(UINT id, const char* type, const unsigned char* data, std::size_t size);
void RegisterGeneratedImage(UINT id, const char* type, ImageGenerator generator);

struct ImageResource {
    const unsigned char* data = nullptr; // PNG bytes, or null for a drawn image
    std::size_t size = 0;
    ImageGenerator generator = nullptr;
};
// False when no image of that id and type exists.
bool FindImageResource(UINT id, const char* type, ImageResource& out);
