// One audio stream's decoder and converter: packets in, interleaved 16-bit
// samples in the transfer format out, added to a sample queue. Part of the
// FFmpeg module.
#pragma once

#include "platform/audiofile/SampleQueue.h"
#include "platform/ffmpeg/FrameResampler.h"

#include <memory>

struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace audiofile {

class PacketDecoder {
public:
    // Null when the stream's decoder cannot be opened; the transfer format
    // is the stream's own.
    static std::unique_ptr<PacketDecoder> Open(const AVCodec* codec, const AVCodecParameters* stream);
    ~PacketDecoder();
    PacketDecoder(const PacketDecoder&) = delete;
    PacketDecoder& operator=(const PacketDecoder&) = delete;

    const AVCodecContext& Codec() const { return *m_codec; }
    // The stream's rate and channels as its first frames have them; the
    // frames that follow may have others, which are converted.
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // An AudioFileError code.
    long SetTransferFormat(int rate, int channels);
    // Decodes a packet (null drains the decoder) and adds its samples to
    // the queue, or drops them without one. A damaged packet is skipped;
    // false when the decoder failed otherwise.
    bool Decode(const AVPacket* packet, SampleQueue* out);
    // Adds what the converter still holds.
    void Flush(SampleQueue* out);
    // Whether a packet so far was damaged: it failed to decode, or its
    // frame came with decode errors.
    bool MetDamage() const { return m_metDamage; }

private:
    PacketDecoder() = default;
    bool Convert(const AVFrame* frame, SampleQueue* out);

    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    bool m_metDamage = false;
    std::unique_ptr<ffmpeg::FrameResampler> m_convert;
};

} // namespace audiofile
