#include "platform/filters/Mp3FrameParser.h"

#include <algorithm>

std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const std::uint8_t* d)
{
    if (d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
        return std::nullopt;
    int version = (d[1] >> 3) & 3; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int layer = (d[1] >> 1) & 3;   // 1 layer III
    int bitrateIndex = d[2] >> 4;
    int rateIndex = (d[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const int kBitrates[2][15] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    static const int kRates[3] = {44100, 48000, 32000};
    bool mpeg1 = version == 3;
    Mp3FrameHeader h;
    h.bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex];
    h.sampleRate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    h.channels = (d[3] >> 6) == 3 ? 1 : 2;
    h.samples = mpeg1 ? 1152 : 576;
    int padding = (d[2] >> 1) & 1;
    h.length = std::size_t((mpeg1 ? 144 : 72) * h.bitrate * 1000 / h.sampleRate + padding);
    return h;
}

// More than the longest layer III frame (1441 bytes).
constexpr std::size_t kMaxFrameLength = 2048;

namespace {

bool SameStream(const Mp3FrameHeader& a, const Mp3FrameHeader& b)
{
    return a.sampleRate == b.sampleRate && a.samples == b.samples;
}

} // namespace

std::size_t CMp3FrameParser::Parse(const std::uint8_t* data, std::size_t length)
{
    std::size_t at = 0;
    while (length - at >= 4) {
        auto header = ParseMp3FrameHeader(data + at);
        if (!header) {
            m_inStep = false;
            ++at;
            continue;
        }
        if (length - at < header->length + (m_inStep ? 0 : 4))
            break;
        if (!m_inStep) {
            auto next = ParseMp3FrameHeader(data + at + header->length);
            if (!next || !SameStream(*header, *next)) {
                ++at;
                continue;
            }
        }
        m_inStep = true;
        m_sink(*header, data + at, header->length);
        at += header->length;
    }
    return at;
}

// Frames are handed out from the caller's bytes; only a frame split over
// two calls is put together in m_pending, from as many new bytes as any
// frame can need.
void CMp3FrameParser::Feed(const std::uint8_t* data, std::size_t length)
{
    if (!m_pending.empty()) {
        std::size_t held = m_pending.size(), joined = std::min(length, kMaxFrameLength);
        m_pending.insert(m_pending.end(), data, data + joined);
        std::size_t used = Parse(m_pending.data(), m_pending.size());
        if (used < held) { // still inside the held bytes: all new bytes were joined
            m_pending.erase(m_pending.begin(), m_pending.begin() + long(used));
            return;
        }
        m_pending.clear();
        data += used - held;
        length -= used - held;
    }
    std::size_t used = Parse(data, length);
    m_pending.assign(data + used, data + length);
}
