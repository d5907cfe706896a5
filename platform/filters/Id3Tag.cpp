/*
 * Builds the tag in memory from the inside out, because each header holds the size of what follows
 * it. MakeId3Tag has FrameText encode each part that isn't empty, wraps the result in a frame, and
 * puts the tag header before the joined frames.
 */
#include "platform/filters/Id3Tag.h"

#include "platform/filters/RadioRecorder.h"

namespace {

// The code points of UTF-8 text; a broken sequence gives U+FFFD.
std::u32string CodePoints(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t value = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        out += valid ? value : U'\uFFFD';
        // A broken sequence skips one byte only, so decoding picks up again at the next valid
        // character.
        i += valid ? length : 1;
    }
    return out;
}

// Writes four groups of the given width, highest first. 300 gives 00 00 01 2C with 8 bits and 00
// 00 02 2C with 7, where the top bit of each byte stays clear.
void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bits)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t((value >> (shift / 8 * bits)) & ((1u << bits) - 1)));
}

std::vector<std::uint8_t> FrameText(const std::string& text)
{
    const std::u32string points = CodePoints(text);
    bool latin1 = true;
    for (char32_t c : points)
        latin1 = latin1 && c <= 0xFF;
    // The first byte names the encoding: 0 for ISO-8859-1, 1 for UTF-16. One character above 0xFF,
    // a U+FFFD included, moves the whole text to UTF-16.
    std::vector<std::uint8_t> out{std::uint8_t(latin1 ? 0 : 1)};
    if (latin1) {
        for (char32_t c : points)
            out.push_back(std::uint8_t(c));
        return out;
    }
    const auto unit = [&](char16_t u) {
        out.push_back(std::uint8_t(u & 0xFF));
        out.push_back(std::uint8_t(u >> 8));
    };
    // Units go out low byte first, so the mark becomes FF FE and tells the reader this order.
    unit(0xFEFF);
    for (char32_t c : points) {
        if (c >= 0x10000) {
            // A surrogate pair: U+1F3B5 leaves 0xF3B5, which gives D83C and DFB5.
            unit(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            unit(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            unit(char16_t(c));
        }
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> MakeId3Tag(const TitleParts& parts)
{
    std::vector<std::uint8_t> frames;
    for (const auto& [id, text] : {std::pair{"TIT2", &parts.title}, {"TPE1", &parts.artist}, {"TALB", &parts.album}}) {
        if (text->empty())
            continue;
        const std::vector<std::uint8_t> data = FrameText(*text);
        frames.insert(frames.end(), id, id + 4);
        // The size leaves out the frame's 10-byte header: "Abc" has 4 data bytes with the encoding
        // byte, and its frame takes 14. Version 2.3 stores it as a plain number, unlike the tag
        // size.
        PutBigEndian(frames, std::uint32_t(data.size()), 8);
        frames.insert(frames.end(), {0, 0});
        frames.insert(frames.end(), data.begin(), data.end());
    }
    if (frames.empty())
        return {};
    std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0};
    PutBigEndian(tag, std::uint32_t(frames.size()), 7); // synchsafe
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}
