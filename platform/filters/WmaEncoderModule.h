// The WMA part of the audio writer: the audio-file component's stream
// encoder (libavcodec's wmav2 into libavformat's ASF muxer) behind the two
// entries of a module of its own (kWmaEncoderModule in the program folder),
// loaded at the writer's first WMA question or file, so that writing WAV,
// MP3 or Ogg Vorbis never maps FFmpeg.
#pragma once

#include "platform/audiofile/AudioStreamEncoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// An encoder made by the module: audiofile::AudioStreamEncoder on the caller's file.
class WmaStreamEncoder {
public:
    virtual ~WmaStreamEncoder() = default;
    virtual long Open(audiofile::ByteSink& sink, const audiofile::FileFormat& format,
                      const audiofile::NamedValues& tags) = 0;
    virtual long Write(const int16_t* samples, std::size_t count) = 0;
    virtual long Drain() = 0;
    virtual long Close() = 0;
};

namespace wma {
constexpr const char* kWmaEncoderModule = "VxWmaEncoder.so";
// The module's entries.
using CanEncodeFunction = bool (*)(const audiofile::FileFormat& format);
using NewEncoderFunction = WmaStreamEncoder* (*)();

// Whether the encoder takes the format; false without the module (said on standard error).
bool CanEncode(const audiofile::FileFormat& format);
// A new encoder; null without the module.
std::unique_ptr<WmaStreamEncoder> NewEncoder();
} // namespace wma
