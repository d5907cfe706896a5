/*
 * Rewrites the comment header in a set of Ogg Vorbis header pages. The pages are taken apart into
 * three packets, the middle one is rebuilt with the title, and all three are paged again under the
 * same serial number, so that they still belong with the stream's audio pages. When a step before
 * the repaging fails, the caller gets its input back unchanged.
 */
#include "platform/filters/OggTitleHeaders.h"

#include <ogg/ogg.h>

#include <cstring>
#include <string>
#include <strings.h>

namespace {

using Packet = std::vector<std::uint8_t>;

// The three header packets of the pages, and the stream's serial number;
// false when the pages hold fewer.
bool ReadHeaderPackets(const std::vector<std::uint8_t>& pages, Packet (&packets)[3], int& serial)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(pages.size()));
    std::memcpy(buffer, pages.data(), pages.size());
    ogg_sync_wrote(&sync, static_cast<long>(pages.size()));
    ogg_stream_state stream;
    bool open = false;
    int count = 0;
    ogg_page page;
    // Anything but a whole page in sync ends the loop, so a gap or a cut-off page leaves the count
    // below three and the result false.
    while (count < 3 && ogg_sync_pageout(&sync, &page) == 1) {
        if (!open) {
            serial = ogg_page_serialno(&page);
            ogg_stream_init(&stream, serial);
            open = true;
        }
        // The first page fixes the serial number; libogg rejects a page with a different one,
        // which ends the reading here.
        if (ogg_stream_pagein(&stream, &page) != 0)
            break;
        ogg_packet packet;
        // A packet points into libogg's own memory, valid only until the stream moves on, so its
        // bytes are copied at once. A large setup header may span pages and appears only after its
        // last one.
        while (count < 3 && ogg_stream_packetout(&stream, &packet) == 1)
            packets[count++].assign(packet.packet, packet.packet + packet.bytes);
    }
    // The stream is initialized only once a page was found; clearing it otherwise would work on
    // indeterminate memory.
    if (open)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return count == 3;
}

// Reads a 32-bit little-endian number and moves past it. With fewer than 4 bytes left it clears ok
// and stays put; ok is never set back to true, so a caller can test it after several reads.
std::uint32_t ReadLength(const Packet& p, std::size_t& at, bool& ok)
{
    if (at + 4 > p.size()) {
        ok = false;
        return 0;
    }
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
    // sign bit.
    const std::uint32_t n = p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (std::uint32_t(p[at + 3]) << 24);
    at += 4;
    return n;
}

void AppendLength(Packet& p, std::size_t length)
{
    // Lowest byte first, the mirror of ReadLength: 300 becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        p.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(length) >> shift));
}

void AppendText(Packet& p, const std::string& text)
{
    AppendLength(p, text.size());
    p.insert(p.end(), text.begin(), text.end());
}

bool IsTitleComment(const std::string& comment)
{
    // Vorbis field names ignore case, so "Artist=" matches as well. Including the equals sign
    // keeps longer names such as "TITLESORT=" out.
    for (const char* key : {"ARTIST=", "TITLE=", "ALBUM="})
        if (::strncasecmp(comment.c_str(), key, std::strlen(key)) == 0)
            return true;
    return false;
}

// The comment packet with the link's vendor and its comments other than
// the title's, then the title's; empty when the link's packet is damaged.
Packet TitleCommentPacket(const Packet& link, const TitleParts& title)
{
    static const std::uint8_t kMagic[] = {3, 'v', 'o', 'r', 'b', 'i', 's'};
    // A Vorbis comment header starts with packet type 3 and the codec's name; the length is tested
    // first so that memcmp stays inside the packet.
    if (link.size() < sizeof kMagic || std::memcmp(link.data(), kMagic, sizeof kMagic) != 0)
        return {};
    bool ok = true;
    std::size_t at = sizeof kMagic;
    std::vector<std::string> texts;
    // Vendor and comments have the same form, a length and then text, so one loop reads them all.
    // It starts with n = 1 for the vendor, after which the comment count follows: with 2 comments
    // n becomes 3.
    for (std::uint32_t i = 0, n = 1; ok && i < n; ++i) {
        const std::uint32_t length = ReadLength(link, at, ok);
        // Subtracting from the size, instead of adding to the position, cannot overflow however
        // large the length claims to be.
        if (!ok || length > link.size() - at)
            return {};
        texts.emplace_back(link.begin() + static_cast<std::ptrdiff_t>(at),
                           link.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        if (i == 0)
            n = 1 + ReadLength(link, at, ok); // the vendor, then the comments
    }
    // Catches a failed read of the comment count, which ends the loop without passing the check
    // inside it.
    if (!ok)
        return {};
    Packet packet(kMagic, kMagic + sizeof kMagic);
    AppendText(packet, texts.front());
    std::vector<std::string> comments;
    for (std::size_t i = 1; i < texts.size(); ++i)
        if (!IsTitleComment(texts[i]))
            comments.push_back(texts[i]);
    // A blank part adds no comment, yet the link's own comment of that name is already gone: a
    // title without an artist leaves the recording with no ARTIST at all.
    for (const auto& [key, value] : {std::pair{"ARTIST=", &title.artist}, {"TITLE=", &title.title},
                                     {"ALBUM=", &title.album}})
        if (!value->empty())
            comments.push_back(key + *value);
    AppendLength(packet, comments.size());
    for (const std::string& comment : comments)
        AppendText(packet, comment);
    packet.push_back(1); // framing bit
    return packet;
}

void AppendFlushedPages(ogg_stream_state& stream, std::vector<std::uint8_t>& out)
{
    ogg_page page;
    // Flushing forces out partly filled pages too, so nothing stays behind in the stream.
    while (ogg_stream_flush(&stream, &page) != 0) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    }
}

} // namespace

std::vector<std::uint8_t> OggHeadersWithTitle(const std::vector<std::uint8_t>& headerPages, const TitleParts& title)
{
    Packet packets[3];
    int serial = 0;
    // Reading comes last in the condition, so packets and serial are filled in whenever execution
    // gets past it.
    if (headerPages.empty() || title.Empty() || !ReadHeaderPackets(headerPages, packets, serial))
        return headerPages;
    packets[1] = TitleCommentPacket(packets[1], title);
    if (packets[1].empty())
        return headerPages;
    // Set up only after the last early return, so one clear at the end is enough.
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 3; ++i) {
        ogg_packet packet{};
        packet.packet = packets[i].data();
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        packet.packetno = i;
        ogg_stream_packetin(&stream, &packet);
        // The identification header stands alone on the first page.
        if (i == 0)
            AppendFlushedPages(stream, out);
    }
    // The comment and setup headers are paged together here, ending on a page boundary so that
    // audio can begin on a new page.
    AppendFlushedPages(stream, out);
    ogg_stream_clear(&stream);
    return out;
}
