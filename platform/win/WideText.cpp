#include "platform/win/WideText.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// A byte that begins no valid sequence is kept as the lone low surrogate
// U+DC00 + byte (0x80 to 0xFF), which no valid text holds, and given back
// as that byte: a name that is no UTF-8 survives the trip through wide text.
constexpr char32_t kEscapedByte = 0xDC00;

bool IsEscapedByte(char32_t unit)
{
    return unit >= kEscapedByte + 0x80 && unit <= kEscapedByte + 0xFF;
}

// Decodes one code point at text[i], advancing i; a byte that begins no
// valid sequence is escaped alone.
char32_t DecodeUtf8(const std::string& text, std::size_t& i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const std::size_t start = i;
    unsigned char lead = byte(i++);
    if (lead < 0x80)
        return lead;
    int extra = lead < 0xC2 || lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = extra < 0 ? 0 : lead & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) {
            extra = -1;
            break;
        }
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (extra < 0 || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        i = start + 1;
        return kEscapedByte + lead;
    }
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

WideString ToWideText(const std::string& text)
{
    WideString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<WCHAR>(0xD800 + (cp >> 10));
            out += static_cast<WCHAR>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<WCHAR>(cp);
        }
    }
    return out;
}

std::size_t WideLength(const WCHAR* text)
{
    std::size_t n = 0;
    while (text && text[n])
        ++n;
    return n;
}

std::string ToNarrowText(const WCHAR* text)
{
    std::string out;
    std::size_t n = WideLength(text);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (IsEscapedByte(cp)) {
            out += static_cast<char>(cp - kEscapedByte);
            continue;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::string ToNarrowText(const WideString& text)
{
    return ToNarrowText(text.c_str());
}
