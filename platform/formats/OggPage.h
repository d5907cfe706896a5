// An Ogg page: "OggS", version 0, a header of 27 bytes and its segment
// table, the body the table sizes, and the CRC-32 of the whole page (its
// own field taken as zeros) in the header. A page counts only when its
// CRC holds: one cut short, or whose bytes were damaged, is none.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

constexpr std::size_t kOggPageHeaderBytes = 27;
// A header with 255 segments of 255 bytes each.
constexpr std::size_t kMaxOggPageBytes = kOggPageHeaderBytes + 255 + 255 * 255;

// The length of the page that begins the bytes when it lies whole within
// them and its CRC holds; 0 when there is none.
std::size_t WholeOggPage(const std::uint8_t* data, std::size_t size);

} // namespace formats
