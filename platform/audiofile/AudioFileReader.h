// Reading: the first audio stream of a file as interleaved 16-bit samples
// in the transfer format. WAV files of plain samples are read straight
// (WavFileDecoder), every other file through FFmpeg's libraries in the
// component's FFmpeg module.
#pragma once

#include "platform/audiofile/AudioFileDecoder.h"
#include "platform/audiofile/AudioTags.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace audiofile {

class AudioFileReader {
public:
    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // An AudioFileError code (0 when open). On all cores an MP3 file is
    // decoded in segments at once, to the same samples.
    long Open(const std::string& path, bool onAllCores = false);
    void Close();
    bool IsOpen() const { return m_decoder != nullptr; }
    // The file's own rate and channels.
    int Rate() const;
    int Channels() const;
    // The length in frames at the transfer rate, 0 when unknown.
    int64_t Frames() const;
    std::string FormatName() const;
    const AudioTags& Tags() const;
    long SetTransferFormat(int rate, int channels);
    // Up to count samples (whole frames), none at the end, held by the
    // reader until the next call (its buffers are used again).
    long Read(std::size_t count, std::span<const int16_t>* out);

private:
    std::unique_ptr<AudioFileDecoder> m_decoder;
};

} // namespace audiofile
