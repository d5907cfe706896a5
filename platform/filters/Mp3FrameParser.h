// Finds MPEG audio layer III frames in a byte stream that may arrive split
// at any byte, skipping what lies between frames. Out of step (at the start
// and after bytes between frames), a header counts only when a header of
// the same stream follows its frame: a stream joined in the middle of a
// frame holds bytes that look like headers.
#pragma once

#include "platform/formats/MpegFrameHeader.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

using Mp3FrameHeader = formats::MpegFrameHeader;

// The frame header at data (4 bytes), when it is a valid layer III one.
std::optional<Mp3FrameHeader> ParseMp3FrameHeader(const std::uint8_t* data);

class CMp3FrameParser {
public:
    using FrameSink = std::function<void(const Mp3FrameHeader&, const std::uint8_t*, std::size_t)>;
    explicit CMp3FrameParser(FrameSink sink) : m_sink(std::move(sink)) {}
    void Feed(const std::uint8_t* data, std::size_t length);

private:
    // Hands out the whole frames found; the bytes used.
    std::size_t Parse(const std::uint8_t* data, std::size_t length);

    FrameSink m_sink;
    std::vector<std::uint8_t> m_pending;
    // The last frame ended where this call's next one starts.
    bool m_inStep = false;
};
