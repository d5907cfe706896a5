#include "platform/audiofile/PacketDecoder.h"

#include "platform/audiofile/AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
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
        avcodec_open2(context, codec, nullptr) < 0 || context->sample_rate <= 0 ||
        context->ch_layout.nb_channels <= 0 ||
        decoder->SetTransferFormat(context->sample_rate, context->ch_layout.nb_channels) != kAudioFileOk)
        return nullptr;
    return decoder;
}

PacketDecoder::~PacketDecoder()
{
    swr_free(&m_convert);
    av_frame_free(&m_frame);
    avcodec_free_context(&m_codec);
}

int PacketDecoder::Rate() const
{
    return m_codec->sample_rate;
}

int PacketDecoder::Channels() const
{
    return m_codec->ch_layout.nb_channels;
}

long PacketDecoder::SetTransferFormat(int rate, int channels)
{
    AVChannelLayout out;
    av_channel_layout_default(&out, channels);
    swr_free(&m_convert);
    const int made = swr_alloc_set_opts2(&m_convert, &out, AV_SAMPLE_FMT_S16, rate, &m_codec->ch_layout,
                                         m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (made < 0 || swr_init(m_convert) < 0)
        return kAudioFileBadArgument;
    m_channels = channels;
    return kAudioFileOk;
}

bool PacketDecoder::Decode(const AVPacket* packet, SampleQueue* out)
{
    const int sent = avcodec_send_packet(m_codec, packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
        return false;
    while (avcodec_receive_frame(m_codec, m_frame) == 0) {
        if (out)
            Convert(const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples, out);
        av_frame_unref(m_frame);
    }
    return true;
}

void PacketDecoder::Flush(SampleQueue* out)
{
    Convert(nullptr, 0, out);
}

void PacketDecoder::Convert(const uint8_t** in, int frames, SampleQueue* out)
{
    const int room = swr_get_out_samples(m_convert, frames);
    if (room <= 0)
        return;
    auto* dest = reinterpret_cast<uint8_t*>(out->Grow(std::size_t(room) * std::size_t(m_channels)));
    const int made = swr_convert(m_convert, &dest, room, in, frames);
    out->Made(std::size_t(std::max(made, 0)) * std::size_t(m_channels));
}

} // namespace audiofile
