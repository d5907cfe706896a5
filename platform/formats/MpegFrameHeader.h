// The header of an MPEG audio frame: layers I, II and III of MPEG-1,
// MPEG-2 and MPEG-2.5, free format and reserved values refused. Bytes that
// read as a header are common inside frames and in damaged data, so a
// header counts as a frame's only when the next frame's header, of the
// same stream, follows it (or the data ends exactly with its frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace formats {

constexpr std::size_t kMpegHeaderBytes = 4;
// The longest frame: layer II of MPEG-2.5 at 160 kbit/s and 8 kHz, padded.
constexpr std::size_t kMaxMpegFrameBytes = 2881;

struct MpegFrameHeader {
    int layer = 3;
    int sampleRate = 0;
    int channels = 0;
    int bitrate = 0; // kbit/s
    int samples = 0; // per channel in the frame
    std::size_t length = 0;
};

// The header at data (kMpegHeaderBytes), when it is a valid one.
std::optional<MpegFrameHeader> ParseMpegFrameHeader(const std::uint8_t* data);

// Whether the frame at `frame` (header's length + kMpegHeaderBytes bytes)
// is followed by the header of a frame of the same stream.
bool NextMpegHeaderFollows(const std::uint8_t* frame, const MpegFrameHeader& header);

} // namespace formats
