/*
 * Turns a chained Ogg Vorbis byte stream into PCM while passing the original pages along. Feed
 * gathers bytes into pages and follows one logical stream, restarting whenever a page opens a new
 * one. The link sink is called once the three headers are read, and the page sink then receives
 * the raw bytes of later pages with the sound decoded from them. State carries partial pages,
 * packets and decoder data from one Feed to the next.
 */
#include "platform/filters/OggVorbisStream.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Bytes of a page that keeps no page boundary in sight: not Ogg.
constexpr std::size_t kMaxUnsynced = 256 * 1024;

std::string CommentValue(vorbis_comment& comment, const char* tag)
{
    // Index 0 takes the first value when a tag occurs several times.
    char* value = vorbis_comment_query(&comment, tag, 0);
    return value ? value : "";
}

} // namespace

// The libraries' structures start out uninitialized; streamOpen and decoding record which of them
// may be used and must be cleared.
struct COggVorbisStream::State {
    ogg_sync_state sync;
    ogg_stream_state stream;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    bool streamOpen = false;
    bool decoding = false;
    int headerPackets = 0;
    std::vector<std::uint8_t> headerPages;
    std::size_t unsynced = 0;

    State() { ogg_sync_init(&sync); }
    ~State()
    {
        CloseLink();
        ogg_sync_clear(&sync);
    }
    // Clears the decoder before the info it was set up from. The sync state is left alone, because
    // it may already hold the next link's bytes. Calling this twice does no harm, as the flags are
    // reset.
    void CloseLink()
    {
        if (decoding) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        if (streamOpen) {
            vorbis_comment_clear(&comment);
            vorbis_info_clear(&info);
            ogg_stream_clear(&stream);
        }
        decoding = streamOpen = false;
        headerPackets = 0;
        headerPages.clear();
    }
    void OpenLink(ogg_page& page)
    {
        CloseLink();
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        streamOpen = true;
    }
};

COggVorbisStream::COggVorbisStream(Sinks sinks) : m_state(std::make_unique<State>()), m_sinks(std::move(sinks)) {}

COggVorbisStream::~COggVorbisStream() = default;

bool COggVorbisStream::Feed(const std::uint8_t* data, std::size_t length)
{
    State& s = *m_state;
    char* buffer = ogg_sync_buffer(&s.sync, long(length));
    std::memcpy(buffer, data, length);
    ogg_sync_wrote(&s.sync, long(length));
    // Counted before looking for pages and zeroed at each one found, so this measures the bytes
    // fed since the last call that found a page.
    s.unsynced += length;
    ogg_page page;
    for (;;) {
        int got = ogg_sync_pageout(&s.sync, &page);
        if (got == 0)
            break;
        if (got < 0)
            continue; // skipped bytes to the next page
        s.unsynced = 0;
        if (ogg_page_bos(&page))
            s.OpenLink(page);
        // Drops pages that come before any stream start, as when joining in the middle, and pages
        // of other streams.
        if (!s.streamOpen || ogg_page_serialno(&page) != s.stream.serialno)
            continue;
        ogg_stream_pagein(&s.stream, &page);
        // Decided before the packets are read: the page that completes the third header still
        // counts as a header page and goes to the link sink only.
        bool headerPage = s.headerPackets < 3;
        if (headerPage)
            s.headerPages.insert(s.headerPages.end(), page.header, page.header + page.header_len),
                s.headerPages.insert(s.headerPages.end(), page.body, page.body + page.body_len);
        std::vector<std::int16_t> pcm;
        ogg_packet packet;
        while (ogg_stream_packetout(&s.stream, &packet) > 0) {
            if (s.headerPackets < 3) {
                // A header that libvorbis rejects, as with another codec in the Ogg pages, ends
                // the feed with false.
                if (vorbis_synthesis_headerin(&s.info, &s.comment, &packet) < 0)
                    return false;
                if (++s.headerPackets == 3) {
                    // The decoder can be set up only now, since it needs the codebooks from the
                    // third header.
                    vorbis_synthesis_init(&s.dsp, &s.info);
                    vorbis_block_init(&s.dsp, &s.block);
                    s.decoding = true;
                    TitleParts comments{CommentValue(s.comment, "ARTIST"), CommentValue(s.comment, "TITLE"),
                                        CommentValue(s.comment, "ALBUM")};
                    // An unset nominal rate may be zero or negative and is reported as 0; 128000
                    // gives 128.
                    int kbps = int(std::max(0L, s.info.bitrate_nominal) / 1000);
                    m_sinks.link(int(s.info.rate), s.info.channels, kbps, s.headerPages, comments);
                }
                continue;
            }
            // A packet that does not decode is passed over, and decoding goes on with the next.
            if (vorbis_synthesis(&s.block, &packet) == 0)
                vorbis_synthesis_blockin(&s.dsp, &s.block);
            float** channels;
            int frames;
            while ((frames = vorbis_synthesis_pcmout(&s.dsp, &channels)) > 0) {
                // Decoded channels come as separate float arrays and are interleaved here. Values
                // can overshoot 1.0, so without the clamp loud peaks would not fit 16 bits; 0.5
                // becomes 16384.
                for (int i = 0; i < frames; ++i)
                    for (int c = 0; c < s.info.channels; ++c)
                        pcm.push_back(std::int16_t(std::lrint(std::clamp(channels[c][i], -1.0f, 1.0f) * 32767.0f)));
                // Tells the decoder the frames were taken; without it pcmout would offer the same
                // ones forever.
                vorbis_synthesis_read(&s.dsp, frames);
            }
        }
        if (!headerPage && s.decoding) {
            std::vector<std::uint8_t> raw(page.header, page.header + page.header_len);
            raw.insert(raw.end(), page.body, page.body + page.body_len);
            // pcm counts samples of all channels: 88200 in stereo at 44100 Hz is 1 second. A page
            // may yield none and is still handed on, with 0 seconds.
            double seconds = double(pcm.size()) / double(s.info.channels) / double(s.info.rate);
            m_sinks.page(raw.data(), raw.size(), pcm, seconds);
        }
    }
    // Three feeds of 100000 bytes without a page make 300000, over the limit of 262144, and the
    // answer is false.
    return s.unsynced < kMaxUnsynced;
}
