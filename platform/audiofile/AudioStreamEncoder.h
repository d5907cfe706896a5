// One encoded audio stream in one muxed file (WAV, MP2, WMA): interleaved 16-bit samples,
// brought by libswresample to the encoder's sample format and rate, queued
// into whole frames, encoded by libavcodec and muxed by libavformat, into
// the caller's own file (ByteSink). Every block written goes to the sink
// at once, so that a full disk fails its write.
#pragma once

#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/ByteSink.h"
#include "platform/audiofile/AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace audiofile {

class AudioStreamEncoder {
public:
    AudioStreamEncoder();
    ~AudioStreamEncoder();
    AudioStreamEncoder(const AudioStreamEncoder&) = delete;
    AudioStreamEncoder& operator=(const AudioStreamEncoder&) = delete;

    // Whether an encoder of the format's container opens with it.
    static bool CanEncode(const FileFormat& format);
    // Opens the encoder and the file, writes the leading bytes (an ID3v2
    // tag of an MP2 file) and the header with the tags (muxer metadata); an AudioFileError
    // code. The input is 16-bit samples of the format's rate and channels
    // until SetTransferFormat.
    long Open(ByteSink& sink, const FileFormat& format, const NamedValues& tags = {},
              const std::vector<unsigned char>& leading = {});
    long SetTransferFormat(int rate, int channels);
    long Write(const int16_t* samples, std::size_t count);
    // Encodes what is queued and the encoder's last frames; later writes
    // add nothing. The file stays open.
    long Drain();
    // Drains and writes the trailer (nothing when no file is open); the
    // caller closes its sink.
    long Close();
    bool IsOpen() const { return m_stream != nullptr; }

private:
    class Stream;
    std::unique_ptr<Stream> m_stream;
};

} // namespace audiofile
