/*
 * Pushes compressed packets through a libavcodec context, passes the frames that come out through
 * a resampler and appends the result to the caller's queue. A stream ends in two steps: a null
 * packet drains the decoder, then Flush empties the resampler.
 */
#include "platform/audiofile/PacketDecoder.h"

#include "platform/audiofile/AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>

namespace audiofile {

std::unique_ptr<PacketDecoder> PacketDecoder::Open(const AVCodec* codec, const AVCodecParameters* stream)
{
    std::unique_ptr<PacketDecoder> decoder(new PacketDecoder);
    decoder->m_codec = avcodec_alloc_context3(codec);
    decoder->m_frame = av_frame_alloc();
    AVCodecContext* context = decoder->m_codec;
    if (!context || !decoder->m_frame || avcodec_parameters_to_context(context, stream) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0)
        return nullptr;
    decoder->m_rate = context->sample_rate;
    decoder->m_channels = context->ch_layout.nb_channels;
    if (decoder->SetTransferFormat(decoder->m_rate, decoder->m_channels) != kAudioFileOk)
        return nullptr;
    return decoder;
}

PacketDecoder::~PacketDecoder()
{
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

long PacketDecoder::SetTransferFormat(int rate, int channels)
{
    if (rate <= 0 || channels <= 0)
        return kAudioFileBadArgument;
    // A new resampler replaces the old one, so whatever the old one still held is dropped.
    m_convert = std::make_unique<ffmpeg::FrameResampler>(rate, channels);
    return kAudioFileOk;
}

bool PacketDecoder::Decode(const AVPacket* packet, SampleQueue* out)
{
    const int sent = avcodec_send_packet(m_codec, packet);
    // Invalid data is only noted, so decoding goes on past a bad packet; AVERROR_EOF comes once
    // the decoder is already drained.
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
        return false;
    m_metDamage |= sent == AVERROR_INVALIDDATA;
    bool converted = true;
    int received = 0;
    // A packet may give no frame or several. Taking frames until an error code comes, normally
    // EAGAIN for more input, leaves the decoder ready for the next packet.
    while (converted && (received = avcodec_receive_frame(m_codec, m_frame)) == 0) {
        m_metDamage |= m_frame->decode_error_flags != 0 || (m_frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
        // Without a queue the frame still advances the decoder's state but never reaches the
        // resampler.
        converted = !out || Convert(m_frame, out);
        av_frame_unref(m_frame);
    }
    m_metDamage |= received == AVERROR_INVALIDDATA;
    return converted;
}

void PacketDecoder::Flush(SampleQueue* out)
{
    Convert(nullptr, out);
}

bool PacketDecoder::Convert(const AVFrame* frame, SampleQueue* out)
{
    std::span<const int16_t> samples;
    const bool converted = m_convert->Convert(frame, &samples);
    std::copy(samples.begin(), samples.end(), out->Grow(samples.size()));
    return converted;
}

} // namespace audiofile
