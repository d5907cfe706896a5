// One open audio file being read: the file's own rate and channels, its
// length, name and tags, and its samples as interleaved 16-bit samples in
// the transfer format. Made by WavFileDecoder for the WAV files it reads
// and by the FFmpeg module for every other file.
#pragma once

#include "platform/audiofile/AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace audiofile {

class AudioFileDecoder {
public:
    virtual ~AudioFileDecoder() = default;
    virtual int FileRate() const = 0;
    virtual int FileChannels() const = 0;
    // The length in frames at the transfer rate, 0 when unknown.
    virtual int64_t Frames() const = 0;
    virtual std::string FormatName() const = 0;
    virtual const AudioTags& Tags() const = 0;
    // An AudioFileError code; refused once reading began in another format.
    virtual long SetTransferFormat(int rate, int channels) = 0;
    // Up to count samples (whole frames), none at the end, held by the
    // decoder until the next call.
    virtual long Read(std::size_t count, std::span<const int16_t>* out) = 0;
};

} // namespace audiofile
