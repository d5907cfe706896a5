/*
 * Turns station names, URLs and playlist text from outside into clean UTF-8 and judges whether a
 * URL can be a station's address. Text that is not valid UTF-8 is taken as Windows-1252, and the
 * cleaning functions convert first because their search for controls expects UTF-8. Names lose
 * their control characters, while URLs keep inner ones in encoded form, which the address check
 * then finds and refuses.
 */
#include "app/radio/StationText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Windows-1252's characters for 0x80 to 0x9F; 0 where it has none.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC takes this branch and gives E2 82 AC: the top 4 bits, then twice 6 bits.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the UTF-8 sequence at text[i], 0 when none starts there
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t SequenceLength(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so they
    // start nothing, like a stray continuation byte.
    const std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (!length || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    // The lead byte alone does not settle these: E0 80 and F0 80 begin overlong forms, ED A0 the
    // surrogates at U+D800, F4 90 the value 0x110000.
    const unsigned char second = byte(i + 1);
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0) || (c == 0xF0 && second < 0x90) ||
        (c == 0xF4 && second >= 0x90))
        return 0;
    return length;
}

bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (!length)
            return false;
        i += length;
    }
    return true;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, two bytes).
std::size_t ControlLength(const std::string& text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    // C2 85 is a control, C2 A0, the no-break space, is not.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        return 2;
    return 0;
}

// The code point of "#NN" or "#xHH" (text between "&" and ";"), 0 when
// it names none that XML allows.
char32_t CharacterReference(const std::string& name)
{
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    // Eight digits fit an unsigned long even in hex, so strtoul cannot overflow. The digit test
    // also keeps out the signs and blanks strtoul would accept.
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
        return 0;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) || value == 0)
        return 0;
    return static_cast<char32_t>(value);
}

int HexValue(char c)
{
    const char* digits = "0123456789abcdef";
    // strchr also finds the terminating zero, so without the test a zero character would pass as
    // the digit 16.
    const char* at = c ? std::strchr(digits, std::tolower(static_cast<unsigned char>(c))) : nullptr;
    return at ? static_cast<int>(at - digits) : -1;
}

// The byte "%HH" at url[i] stands for, -1 when none does.
int EncodedByte(const std::string& url, std::size_t i)
{
    if (url[i] != '%' || i + 2 >= url.size() || HexValue(url[i + 1]) < 0 || HexValue(url[i + 2]) < 0)
        return -1;
    return HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]);
}

bool HoldsControl(const std::string& url)
{
    for (std::size_t i = 0; i < url.size(); ++i) {
        const int byte = EncodedByte(url, i);
        // The second byte's code starts three characters on, as in "%C2%85". The bound comes first
        // because EncodedByte reads url[i] unchecked.
        const bool c1 = byte == 0xC2 && i + 3 < url.size() && EncodedByte(url, i + 3) >= 0x80 &&
                        EncodedByte(url, i + 3) <= 0x9F;
        if (ControlLength(url, i) || (byte >= 0 && byte < 0x20) || byte == 0x7F || c1)
            return true;
    }
    return false;
}

// "scheme://" and a host, which may follow user details and come before a
// port.
bool HasSchemeAndHost(const std::string& url)
{
    const std::size_t mark = url.find("://");
    // The ':' of the mark is itself outside the allowed set, so a good scheme gives exactly mark
    // and only an earlier hit is a bad character.
    if (mark == std::string::npos || mark == 0 || !std::isalpha(static_cast<unsigned char>(url[0])) ||
        url.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") < mark)
        return false;
    const std::size_t start = mark + 3;
    // Without a path, query or fragment the count is larger than what is left, and substr stops at
    // the end.
    std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
    // Drops user details up to the last '@'; with none, npos + 1 is 0 and nothing is erased.
    authority.erase(0, authority.rfind('@') + 1);
    // A bracketed IPv6 host holds colons, so it ends at ']': "[::1]:8000" gives "[::1]",
    // "host:8000" gives "host". A missing ']' gives an empty host, which is refused.
    const std::string host = authority.substr(0, authority[0] == '[' ? authority.find(']') + 1 : authority.find(':'));
    return !host.empty() && host.find('%') == std::string::npos;
}

} // namespace

std::string TextAsUtf8(const std::string& text)
{
    if (IsUtf8(text))
        return text;
    std::string out;
    for (unsigned char c : text) {
        // One bad sequence makes the whole text Windows-1252. Byte 0x80 becomes U+20AC, 0xE9 stays
        // U+00E9, and 0x81, which has no character, becomes the control U+0081.
        const char32_t high = c >= 0x80 && c <= 0x9F ? kWindows1252High[c - 0x80] : c;
        AppendUtf8(out, high ? high : c);
    }
    return out;
}

void LinesAsUtf8(std::vector<std::string>& lines)
{
    if (std::all_of(lines.begin(), lines.end(), IsUtf8))
        return;
    // Each line is judged alone, so valid UTF-8 lines among others stay as they are.
    for (std::string& line : lines)
        line = TextAsUtf8(line);
}

std::string CleanStationText(const std::string& text)
{
    const std::string utf8 = TextAsUtf8(text);
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        if (const std::size_t control = ControlLength(utf8, i)) {
            i += control;
            continue;
        }
        // Copying byte by byte keeps longer characters whole, as a continuation byte never looks
        // like the start of a control.
        out += utf8[i++];
    }
    return out;
}

std::string CleanStationUrl(const std::string& text)
{
    const std::string utf8 = TextAsUtf8(text);
    std::string out;
    // The blanks and controls since the last other character, encoded:
    // they count only when another character follows.
    std::string inside;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8[i] == ' ' ? 1 : ControlLength(utf8, i);
        if (!length) {
            out += inside;
            inside.clear();
            out += utf8[i++];
            continue;
        }
        // A C1 control is two bytes and gives two codes, such as "%C2%85".
        for (std::size_t end = i + length; i < end; ++i) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(utf8[i]));
            // While out is empty the blank is a leading one and is dropped; trailing ones stay in
            // inside and are never added.
            if (!out.empty())
                inside += code;
        }
    }
    return out;
}

bool IsStationAddress(const std::string& url)
{
    return !HoldsControl(url) && HasSchemeAndHost(url);
}

std::string DecodeXmlEntities(const std::string& text)
{
    static const std::pair<const char*, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
        // An '&' with no ';' within 12 characters is plain text, as in a query string.
        if (semicolon == std::string::npos || semicolon - i > 12) {
            out += text[i];
            continue;
        }
        const std::string name = text.substr(i + 1, semicolon - i - 1);
        const auto named = std::find_if(std::begin(kNamed), std::end(kNamed), [&](const auto& n) { return name == n.first; });
        if (named != std::end(kNamed)) {
            out += named->second;
        } else if (const char32_t c = CharacterReference(name)) {
            AppendUtf8(out, c);
        } else {
            // An unknown name such as "&nbsp;" is kept: only the '&' is copied here and the rest
            // follows as ordinary text.
            out += text[i];
            continue;
        }
        // Goes past the whole reference, so its result is not decoded again: "&amp;lt;" gives
        // "&lt;", not "<".
        i = semicolon;
    }
    return out;
}
