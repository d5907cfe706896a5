// Decodes an audio file with FFmpeg into CD audio: 16-bit little-endian
// stereo PCM at 44,100 Hz. The decoding lives in a module of its own
// (kModule in the program folder), loaded at the first call, so that a
// process that burns or copies no audio files never maps FFmpeg; without
// the module every call fails with the reason.
#pragma once

#include "platform/discdevice/CdText.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

class AudioDecoder {
public:
    static constexpr int kBytesPerSecond = 44100 * 4;

    // A file as it was measured for a burn: its estimated CD-audio size and
    // the file on the disk (its identity and length).
    struct Measured {
        uint64_t bytes = 0;
        dev_t device = 0;
        ino_t inode = 0;
        off_t length = 0;
    };

    // Estimated CD-audio size in bytes from the file's duration; false (with
    // the reason) when the file has no decodable audio.
    static bool EstimateSize(const std::string& path, uint64_t& bytes, std::string& error);
    // As EstimateSize, with the file as it is now.
    static bool Measure(const std::string& path, Measured& measured, std::string& error);

    // Decodes the whole file as it was measured; sink receives the PCM bytes
    // in order and returns false to stop. Returns false with the reason on
    // failure (a read error among them), when stopped, or when the file did
    // not stay what was measured (it shrank, went or was replaced, so that
    // its audio ended short of what was measured).
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;
    static bool Decode(const std::string& path, const Measured& measured, const Sink& sink, std::string& error);

    // The file's title, artist, album and album artist tags (of the file
    // or of its audio stream); empty for what it does not carry.
    static AudioTags ReadTags(const std::string& path);

    // The module and its entries, one for each call above.
    static constexpr const char* kModule = "DiscAudioDecoder.so";
    using EstimateSizeFunction = bool (*)(const std::string& path, uint64_t& bytes, std::string& error);
    using DecodeFunction = bool (*)(const std::string& path, const Sink& sink, std::string& error);
    using ReadTagsFunction = void (*)(const std::string& path, AudioTags& tags);
};
