#include "platform/filters/Mp3FrameParser.h"

#include <algorithm>

std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const std::uint8_t* data)
{
    const std::optional<Mp3FrameHeader> header = formats::ParseMpegFrameHeader(data);
    return header && header->layer == 3 ? header : std::nullopt;
}

// More than the longest layer III frame (1441 bytes).
constexpr std::size_t kMaxFrameLength = 2048;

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
        if (!m_inStep && !formats::NextMpegHeaderFollows(data + at, *header)) {
            ++at;
            continue;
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
