/*
 * Checks that a whole, undamaged Ogg page begins a buffer and gives its length. WholeOggPage tests
 * the size before it reads the fixed header, the segment table and the body in turn, and computes
 * the CRC last, over a length known to lie in the buffer.
 */
#include "platform/formats/OggPage.h"

#include <array>
#include <cstring>

namespace formats {

namespace {

constexpr std::size_t kCrcField = 22;

// The CRC of Ogg: polynomial 0x04C11DB7, most significant bit first, no
// reflection, starting from zero.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

std::uint32_t PageCrc(const std::uint8_t* page, std::size_t length)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        // The stored CRC at bytes 22 to 25 is summed as zeros, since a sum cannot cover its own
        // value.
        const std::uint8_t byte = i >= kCrcField && i < kCrcField + 4 ? 0 : page[i];
        crc = (crc << 8) ^ kCrcTable[(crc >> 24) ^ byte];
    }
    return crc;
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::size_t WholeOggPage(const std::uint8_t* data, std::size_t size)
{
    if (size < kOggPageHeaderBytes || std::memcmp(data, "OggS", 4) != 0 || data[4] != 0)
        return 0;
    const std::size_t segments = data[26];
    if (size < kOggPageHeaderBytes + segments)
        return 0;
    std::size_t length = kOggPageHeaderBytes + segments;
    // The body is the sum of the table's entries: with segments of 255 and 10 the page is 27 + 2 +
    // 265 = 294 bytes.
    for (std::size_t i = 0; i < segments; ++i)
        length += data[kOggPageHeaderBytes + i];
    return length <= size && PageCrc(data, length) == Le32(data + kCrcField) ? length : 0;
}

} // namespace formats
