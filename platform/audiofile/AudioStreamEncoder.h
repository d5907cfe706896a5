// One encoded audio stream in one muxed file: interleaved 16-bit samples,
// brought by libswresample to the encoder's sample format and rate, queued
// into whole frames, encoded by libavcodec and muxed by libavformat, into
// a file by path or through the caller's own file (ByteSink). Every block
// written goes to the disk at once, so that a full disk fails its write,
// and a file opened by path is synced at its close.
#pragma once

#include "platform/audiofile/AudioFileFormat.h"
#include "platform/audiofile/AudioTags.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace audiofile {

// The caller's file, which the muxer writes and seeks in.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Put(const uint8_t* data, std::size_t size) = 0;
    // fseek's whence; the position after the seek, negative on failure.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual int64_t Size() const = 0;
};

class AudioStreamEncoder {
public:
    AudioStreamEncoder();
    ~AudioStreamEncoder();
    AudioStreamEncoder(const AudioStreamEncoder&) = delete;
    AudioStreamEncoder& operator=(const AudioStreamEncoder&) = delete;

    // Whether an encoder of the format's container opens with it.
    static bool CanEncode(const FileFormat& format);
    // Opens the encoder and the file, writes the leading bytes (an ID3v2
    // tag) and the header with the tags (muxer metadata); an AudioFileError
    // code. The input is 16-bit samples of the format's rate and channels
    // until SetTransferFormat.
    long Open(const std::string& path, const FileFormat& format, const NamedValues& tags = {},
              const std::vector<unsigned char>& leading = {});
    long Open(ByteSink& sink, const FileFormat& format, const NamedValues& tags = {});
    long SetTransferFormat(int rate, int channels);
    long Write(const int16_t* samples, std::size_t count);
    // Encodes what is queued and the encoder's last frames; later writes
    // add nothing. The file stays open.
    long Drain();
    // Drains, writes the trailer and closes the file (nothing when none is
    // open); a file opened by path is on the disk when this succeeds.
    long Close();
    bool IsOpen() const { return m_stream != nullptr; }

private:
    long Begin(const FileFormat& format, const NamedValues& tags, const std::vector<unsigned char>& leading,
               const std::string* path, ByteSink* sink);

    class Stream;
    std::unique_ptr<Stream> m_stream;
};

// The test switch behind audiofile::HideMp3Encoder.
void SetMp3EncoderHidden(bool hidden);

} // namespace audiofile
