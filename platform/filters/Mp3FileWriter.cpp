/*
 * Lays out an MP3 file as an ID3v2.3 tag followed by the frames in the order they arrive. Begin
 * writes the tag and remembers its length as the position of the first frame. Write appends,
 * except for a packet marked kReplacesFirstFrame, which goes back to that position, so Begin has
 * to run first.
 */
#include "platform/filters/Mp3FileWriter.h"

#include "platform/win/Utf8Text.h"
#include "platform/win/WideText.h"

#include <cstring>

namespace {

// The frame of a tag name: TXXX (with the name as its description) for names of no own frame.
const char* FrameIdOf(const std::string& name)
{
    static const std::pair<const char*, const char*> kFrames[] = {
        {"title", "TIT2"}, {"artist", "TPE1"}, {"album", "TALB"},
        {"year", "TYER"},  {"comment", "COMM"}, {"tracknumber", "TRCK"}};
    // Names are matched exactly, case included: "Title" would end up in a TXXX frame.
    for (const auto& [tag, id] : kFrames)
        if (name == tag)
            return id;
    return "TXXX";
}

// UTF-16 with its byte-order mark, optionally terminated (encoding 1 of ID3v2.3).
void AppendUtf16(std::vector<BYTE>& out, const std::string& text, bool terminated)
{
    // FF FE marks little-endian order, which is why the low byte of a unit goes first below.
    out.push_back(0xFF);
    out.push_back(0xFE);
    for (WCHAR c : ToWideText(ValidUtf8(text))) {
        out.push_back(BYTE(c & 0xFF));
        out.push_back(BYTE(c >> 8));
    }
    if (terminated)
        out.insert(out.end(), {0, 0});
}

void AppendFrame(std::vector<BYTE>& out, const std::string& name, const std::string& value)
{
    std::string id = FrameIdOf(name);
    std::vector<BYTE> body{1}; // UTF-16
    if (id == "COMM")
        body.insert(body.end(), {'e', 'n', 'g'});
    // Both frames carry a description before the value, and its terminator is what separates the
    // two. COMM, which also needs the language code above, leaves its description blank.
    if (id == "COMM" || id == "TXXX")
        AppendUtf16(body, id == "TXXX" ? name : std::string(), true);
    AppendUtf16(body, value, false);
    out.insert(out.end(), id.begin(), id.end());
    std::size_t size = body.size();
    // In version 2.3 a frame's size is a plain big-endian number, not sync-safe like the tag's,
    // and leaves out the 10 header bytes. The two zeros are the frame's flags.
    out.insert(out.end(), {BYTE(size >> 24), BYTE(size >> 16), BYTE(size >> 8), BYTE(size), 0, 0});
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

bool Mp3FileWriter::Accepts(const AM_MEDIA_TYPE& mt) const
{
    const WAVEFORMATEX* wf = WaveFormatOf(mt);
    return wf && wf->wFormatTag == WAVE_FORMAT_MPEGLAYER3;
}

std::vector<BYTE> Mp3FileWriter::Id3v2Tag(const MediaTags& tags)
{
    std::vector<BYTE> frames;
    for (const auto& [name, value] : tags.All())
        if (!value.empty())
            AppendFrame(frames, name, value);
    // With no value to store, not even a tag header is written and the first frame starts at
    // offset 0.
    if (frames.empty())
        return frames;
    std::size_t size = frames.size(); // sync-safe: 7 bits a byte
    // A size of 300 becomes the bytes 0, 0, 2, 44, since 2 * 128 + 44 = 300. It does not count
    // these 10 header bytes.
    std::vector<BYTE> tag{'I', 'D', '3', 3, 0, 0, BYTE((size >> 21) & 0x7F), BYTE((size >> 14) & 0x7F),
                          BYTE((size >> 7) & 0x7F), BYTE(size & 0x7F)};
    tag.insert(tag.end(), frames.begin(), frames.end());
    return tag;
}

HRESULT Mp3FileWriter::Begin(const AM_MEDIA_TYPE&, const MediaTags& tags)
{
    std::vector<BYTE> tag = Id3v2Tag(tags);
    m_firstFrame = LONGLONG(tag.size());
    return Put(tag.data(), tag.size());
}

HRESULT Mp3FileWriter::Write(const BYTE* data, std::size_t size, LONGLONG granule)
{
    if (granule != kReplacesFirstFrame)
        return Put(data, size);
    // The replacement is dropped without an error when fewer bytes than it needs were written
    // after the tag, as there is then no whole frame to overwrite.
    return BytesWritten() >= m_firstFrame + LONGLONG(size) ? PutAt(m_firstFrame, data, size) : S_OK;
}
