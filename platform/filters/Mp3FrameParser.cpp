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

void CMp3FrameParser::Feed(const std::uint8_t* data, std::size_t length)
{
    m_pending.insert(m_pending.end(), data, data + length);
    std::size_t at = 0;
    while (m_pending.size() - at >= 4) {
        auto header = ParseMp3FrameHeader(m_pending.data() + at);
        if (!header) {
            ++at;
            continue;
        }
        if (m_pending.size() - at < header->length)
            break;
        m_sink(*header, m_pending.data() + at, header->length);
        at += header->length;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + long(at));
}
