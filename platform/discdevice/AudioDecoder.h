// Decodes an audio file with FFmpeg into CD audio: 16-bit little-endian
// stereo PCM at 44,100 Hz.
#pragma once

#include "platform/discdevice/CdText.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class AudioDecoder {
public:
    static constexpr int kBytesPerSecond = 44100 * 4;

    // Estimated CD-audio size in bytes from the file's duration; false (with
    // the reason) when the file has no decodable audio.
    static bool EstimateSize(const std::string& path, uint64_t& bytes, std::string& error);

    // Decodes the whole file; sink receives the PCM bytes in order and returns
    // false to stop. Returns false with the reason on failure or when stopped.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;
    static bool Decode(const std::string& path, const Sink& sink, std::string& error);

    // The file's title, artist, album and album artist tags (of the file
    // or of its audio stream); empty for what it does not carry.
    static AudioTags ReadTags(const std::string& path);
};
