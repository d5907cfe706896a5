#include "platform/formats/MpegFrameHeader.h"

namespace formats {

namespace {

// kbit/s by bit-rate index 1 to 14.
constexpr int kBitrates[5][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 and 2.5 layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 and 2.5 layers II and III
};
constexpr int kRates[3] = {44100, 48000, 32000};

bool SameStream(const MpegFrameHeader& a, const MpegFrameHeader& b)
{
    // The rate names the MPEG version too: each has rates of its own.
    return a.layer == b.layer && a.sampleRate == b.sampleRate;
}

} // namespace

std::optional<MpegFrameHeader> ParseMpegFrameHeader(const std::uint8_t* d)
{
    if (d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (d[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layerBits = (d[1] >> 1) & 3; // 0: reserved, 1: III, 2: II, 3: I
    const int bitrateIndex = d[2] >> 4, rateIndex = (d[2] >> 2) & 3, padding = (d[2] >> 1) & 1;
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    const bool mpeg1 = version == 3;
    MpegFrameHeader h;
    h.layer = 4 - layerBits;
    h.bitrate = kBitrates[mpeg1 ? h.layer - 1 : h.layer == 1 ? 3 : 4][bitrateIndex - 1];
    h.sampleRate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    h.channels = (d[3] >> 6) == 3 ? 1 : 2;
    const long bits = h.bitrate * 1000L;
    if (h.layer == 1) {
        h.samples = 384;
        h.length = std::size_t((12 * bits / h.sampleRate + padding) * 4);
    } else {
        h.samples = h.layer == 3 && !mpeg1 ? 576 : 1152;
        h.length = std::size_t(h.samples / 8 * bits / h.sampleRate + padding);
    }
    return h;
}

bool NextMpegHeaderFollows(const std::uint8_t* frame, const MpegFrameHeader& header)
{
    const std::optional<MpegFrameHeader> next = ParseMpegFrameHeader(frame + header.length);
    return next && SameStream(header, *next);
}

} // namespace formats
