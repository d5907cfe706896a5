/*
 * Converts GUIDs to and from their braced registry text. Reading checks the length and punctuation
 * first, so that the digit reader can use fixed offsets without bounds checks, and fills a local
 * GUID that reaches the caller only when every digit has parsed.
 */
#include "platform/com/GuidText.h"

#include <cctype>
#include <cstdio>

std::string GuidToText(REFGUID g)
{
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

namespace {

bool HexValue(const std::string& text, std::size_t at, std::size_t digits, unsigned long long& value)
{
    value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isxdigit(c))
            return false;
        // Either case of letter is taken: "1f" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10);
    }
    return true;
}

} // namespace

bool GuidFromText(const std::string& text, GUID* out)
{
    if (!out || text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
        text[19] != '-' || text[24] != '-')
        return false;
    GUID g{};
    unsigned long long v;
    if (!HexValue(text, 1, 8, v))
        return false;
    g.Data1 = static_cast<std::uint32_t>(v);
    if (!HexValue(text, 10, 4, v))
        return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!HexValue(text, 15, 4, v))
        return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    // Where each byte's two digits start; the step from 22 to 25 passes over the dash at 24.
    static constexpr std::size_t kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!HexValue(text, kBytes[i], 2, v))
            return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    *out = g;
    return true;
}
