// Reading a WAV file of plain samples straight from the file, giving the
// samples, length, name and tags that the FFmpeg path gives for it: the
// same conversion of each sample type to 16 bits, the same whole frames up
// to a cut inside a sample. Only a change of rate or channels goes through
// the FFmpeg module's converter.
#pragma once

#include "platform/audiofile/AudioFileDecoder.h"
#include "platform/audiofile/SampleConverter.h"
#include "platform/audiofile/SampleQueue.h"
#include "platform/audiofile/WavHeader.h"

#include <memory>
#include <string>
#include <vector>

namespace audiofile {

class WavFileDecoder : public AudioFileDecoder {
public:
    // Null when the file is no WAV file this reads (FFmpeg reads it then).
    static std::unique_ptr<WavFileDecoder> Open(const std::string& path);
    ~WavFileDecoder() override;
    WavFileDecoder(const WavFileDecoder&) = delete;
    WavFileDecoder& operator=(const WavFileDecoder&) = delete;

    int FileRate() const override { return m_header.rate; }
    int FileChannels() const override { return m_header.channels; }
    int64_t Frames() const override;
    std::string FormatName() const override;
    const AudioTags& Tags() const override { return m_header.tags; }
    long SetTransferFormat(int rate, int channels) override;
    long Read(std::size_t count, std::span<const int16_t>* out) override;

private:
    WavFileDecoder(int fd, const WavHeader& header);
    // Up to bytes of whole frames of the data from where reading stands,
    // into m_raw or into the buffer given; the bytes read.
    std::size_t ReadRaw(std::size_t bytes);
    std::size_t ReadInto(unsigned char* into, std::size_t bytes);
    // The samples in the file's own format, straight.
    void ReadDirect(std::size_t count);
    void ReadConverted(std::size_t count);

    int m_fd;
    WavHeader m_header;
    int64_t m_position;
    int m_rate;
    int m_channels;
    bool m_started = false;
    bool m_finished = false;
    bool m_failed = false; // a read of the file failed
    std::unique_ptr<SampleConverter> m_convert; // null in the file's own format
    std::vector<unsigned char> m_raw;
    std::vector<int32_t> m_widened; // 24-bit samples as the converter takes them
    SampleQueue m_pending;
};

} // namespace audiofile
