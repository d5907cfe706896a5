// A converter of sample format, rate and channels (libswresample, in the
// FFmpeg module): what a reader or writer uses when the transfer format
// differs from the file's.
#pragma once

#include <cstdint>

namespace audiofile {

enum class SampleType { U8, S16, S32, Float, Double };

// Samples as they lie in memory: interleaved, or one plane a channel.
struct SampleLayout {
    SampleType type = SampleType::S16;
    bool planar = false;
    int channels = 2;
    // The channels' speakers: a WAVE channel mask, 0 for the usual layout
    // of the count, kUnorderedChannels for channels of no stated order.
    uint64_t mask = 0;
    int rate = 44100;
};
constexpr uint64_t kUnorderedChannels = ~uint64_t(0);

class SampleConverter {
public:
    virtual ~SampleConverter() = default;
    // The most frames a conversion of that many input frames can give
    // (with none: what the converter still holds).
    virtual int Room(int frames) = 0;
    // Converts frames (in null: gives what the converter holds) into at
    // most room frames; the frames made, negative on failure.
    virtual int Convert(uint8_t* const* out, int room, const uint8_t* const* in, int frames) = 0;
};

} // namespace audiofile
