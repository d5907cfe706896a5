/*
 * Turns a set of tags into name and value pairs for muxer metadata and Vorbis comments, or into
 * the bytes of an ID3v2.3 tag. Both ways match a value to its name or frame id by position, so
 * each name list must keep the order of TagField; empty fields are left out. The ID3 bytes are
 * built from the inside out: text, frame body, frame header, and the tag's size last.
 */
#include "platform/audiofile/AudioTags.h"

#include "platform/win/Utf8Text.h"
#include "platform/win/WideText.h"

#include <algorithm>

namespace audiofile {

namespace {

// The named values of the fields that are set.
NamedValues Named(const AudioTags& tags, const std::array<const char*, kTagFieldCount>& names)
{
    NamedValues values;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!tags.values[i].empty())
            values.emplace_back(names[i], tags.values[i]);
    return values;
}

// Overwrites four bytes already in out, highest first, with 8 bits of the size in each, or 7 when
// syncSafe, which keeps every top bit clear. A size of 300 gives 0, 0, 1, 44 plain and 0, 0, 2, 44
// sync-safe.
void PutSize(std::vector<unsigned char>& out, std::size_t at, std::size_t size, bool syncSafe)
{
    for (int i = 0; i < 4; ++i) {
        const int shift = (3 - i) * (syncSafe ? 7 : 8);
        out[at + std::size_t(i)] = static_cast<unsigned char>((size >> shift) & (syncSafe ? 0x7F : 0xFF));
    }
}

// The text with its encoding byte first: ISO-8859-1 for ASCII, else
// UTF-16 little-endian with its byte-order mark.
std::vector<unsigned char> EncodedText(const std::string& text)
{
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::vector<unsigned char> out;
    if (ascii) {
        out.push_back(0);
        out.insert(out.end(), text.begin(), text.end());
        return out;
    }
    out = {1, 0xFF, 0xFE};
    for (char16_t unit : ToWideText(ValidUtf8(text)))
        out.push_back(static_cast<unsigned char>(unit & 0xFF)), out.push_back(static_cast<unsigned char>(unit >> 8));
    return out;
}

void PutFrame(std::vector<unsigned char>& out, const char* id, const std::vector<unsigned char>& body)
{
    const std::size_t at = out.size();
    out.insert(out.end(), id, id + 4);
    // Makes room for the size and two zero flag bytes after the id; the size counts the body only,
    // not these ten bytes.
    out.resize(at + 10);
    PutSize(out, at + 4, body.size(), false);
    out.insert(out.end(), body.begin(), body.end());
}

// COMM: the encoding, the language, an empty description, the text.
std::vector<unsigned char> CommentBody(const std::string& text)
{
    std::vector<unsigned char> encoded = EncodedText(text);
    std::vector<unsigned char> body{encoded[0], 'e', 'n', 'g'};
    // The empty description still needs a terminator in the text's encoding: one zero byte, or a
    // byte-order mark and two.
    if (encoded[0] == 0)
        body.push_back(0);
    else
        body.insert(body.end(), {0xFF, 0xFE, 0, 0});
    // Skips the encoding byte, which already leads the body; UTF-16 text keeps its own byte-order
    // mark.
    body.insert(body.end(), encoded.begin() + 1, encoded.end());
    return body;
}

// TYER holds the four figures of the year ("1999-05-01" gives "1999").
std::string Id3Year(const std::string& date)
{
    // The length is tested first so that begin() + 4 stays within the text; a date without four
    // leading figures is kept whole.
    const bool figures = date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, [](char c) {
        return c >= '0' && c <= '9';
    });
    return figures ? date.substr(0, 4) : date;
}

std::vector<unsigned char> FrameBody(TagField field, const std::string& value)
{
    if (field == TagField::Comment)
        return CommentBody(value);
    return EncodedText(field == TagField::Year ? Id3Year(value) : value);
}

} // namespace

bool AudioTags::Empty() const
{
    return std::all_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); });
}

NamedValues RiffInfoMetadata(const AudioTags& tags)
{
    return Named(tags, {"title", "artist", "album", "date", "comment", "track", "genre"});
}

NamedValues AsfMetadata(const AudioTags& tags)
{
    return Named(tags, {"title", "artist", "album", "WM/Year", "comment", "track", "genre"});
}

NamedValues VorbisComments(const AudioTags& tags)
{
    return Named(tags, {"TITLE", "ARTIST", "ALBUM", "DATE", "COMMENT", "TRACKNUMBER", "GENRE"});
}

std::vector<unsigned char> Id3v2Tag(const AudioTags& tags)
{
    if (tags.Empty())
        return {};
    static constexpr std::array<const char*, kTagFieldCount> kFrames = {"TIT2", "TPE1", "TALB", "TYER",
                                                                         "COMM", "TRCK", "TCON"};
    std::vector<unsigned char> out{'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        if (!tags.values[i].empty())
            PutFrame(out, kFrames[i], FrameBody(TagField(i), tags.values[i]));
    }
    // Known only once all frames are in; leaves out the ten header bytes and is sync-safe, unlike
    // the frame sizes.
    PutSize(out, 6, out.size() - 10, true);
    return out;
}

} // namespace audiofile
