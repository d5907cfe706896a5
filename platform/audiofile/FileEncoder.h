// One audio file being written from interleaved 16-bit samples in the
// transfer format: Ogg Vorbis (OggVorbisWriter), MP3 (LameMp3Writer), or
// WAV, MP2 and WMA through the FFmpeg module's stream encoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audiofile {

class FileEncoder {
public:
    virtual ~FileEncoder() = default;
    // AudioFileError codes.
    virtual long SetTransferFormat(int rate, int channels) = 0;
    virtual long Write(const int16_t* samples, std::size_t count) = 0;
    // The last frames and the trailer; the file is on the disk when this
    // succeeds.
    virtual long Close() = 0;
};

} // namespace audiofile
