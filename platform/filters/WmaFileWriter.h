#pragma once

#include "platform/filters/AudioFileWriter.h"

#include <memory>

class WmaStreamEncoder;

// WMA: 16-bit PCM encoded by libavcodec's wmav2 into an ASF file, through
// the audio-file component's stream encoder (in its own module,
// WmaEncoderModule.h) writing into the writer's file.
class WmaFileWriter : public AudioFileWriter {
public:
    WmaFileWriter();
    ~WmaFileWriter() override;
    bool Accepts(const AM_MEDIA_TYPE& mt) const override;
    HRESULT Write(const BYTE* data, std::size_t size, LONGLONG granule) override;
    // Outside segment mode the encoder's last frames are written.
    HRESULT EndOfStream(bool continued) override;
    // Whether wmav2 encodes the format; the bit rate in bit/s.
    static bool CanEncode(LONG sampleRate, LONG channels, LONG bitRate);
    void SetBitRate(LONG bitRate) { m_bitRate = bitRate; }

protected:
    HRESULT Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags) override;
    HRESULT Complete() override;

private:
    class Sink;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<WmaStreamEncoder> m_encoder;
    LONG m_bitRate = 128000;
};
