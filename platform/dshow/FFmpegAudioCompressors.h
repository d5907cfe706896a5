// The system's audio compressors: the libavcodec encoders of this build
// that write a wave format tag, and the output formats each offers (every
// usual sample rate, mono and stereo, at the compressor's bit rates, as
// far as its encoder opens with them).
#pragma once

#include "platform/dshow/MediaType.h"

#include <vector>

struct AVCodecContext;

struct AudioCompressor {
    const char* encoder;       // the libavcodec encoder's name
    WORD tag;                  // the wave format tag of what it writes
    const char16_t* name;      // the friendly name
    std::vector<int> bitRates; // bit/s of its formats; {0}: the encoder's own rate
};

// One output format: the media type (a WAVEFORMATEX followed by the
// encoder's extra data) and the bit rate the encoder makes it with.
struct CompressedFormat {
    CMediaType type;
    int bitRate;
};

namespace dshow {
// The compressors whose encoder this libavcodec has, in a fixed order.
std::vector<const AudioCompressor*> AvailableAudioCompressors();
// The encoder's descriptive name.
const char* CompressorDescription(const AudioCompressor& compressor);
// The encoder open for the rate and channel count at the bit rate (0: its
// own); null when it does not take them. The caller frees it.
AVCodecContext* OpenCompressor(const AudioCompressor& compressor, int rate, int channels, int bitRate);
std::vector<CompressedFormat> CompressorFormats(const AudioCompressor& compressor);
} // namespace dshow
