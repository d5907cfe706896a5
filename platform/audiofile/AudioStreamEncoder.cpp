#include "platform/audiofile/AudioStreamEncoder.h"

#include "platform/audiofile/AudioFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace audiofile {

namespace {

constexpr int kPcmFrameSize = 4096; // frames a packet where the codec has no frame size
constexpr int kSinkBuffer = 64 * 1024;
// The ASF muxer's packets: its header, and per payload its header and one
// superframe of the encoder (block_align bytes). The muxer pads each packet
// to its size, so the size is a whole number of payloads: with its
// default of 3200 bytes a WMA file came out at up to twice its bit rate.
constexpr int kAsfPacketHeader = 14;
constexpr int kAsfPayloadHeader = 17;
constexpr int kAsfDefaultPacket = 3200;

// 16-bit samples when the encoder takes them, as they come from the
// caller: no widening pass before the encoder.
AVSampleFormat PreferredSampleFormat(const AVCodec* codec)
{
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P)
            return *f;
    return codec->sample_fmts[0];
}

// The encoder opened for the format, null when none takes it.
AVCodecContext* OpenEncoder(const FileFormat& format)
{
    av_log_set_level(AV_LOG_QUIET);
    for (const char* name : EncoderNames(format.container)) {
        // Only twolame writes joint stereo.
        if (format.jointStereo && std::string(name) != "libtwolame")
            continue;
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!context)
            continue;
        context->sample_rate = format.rate;
        context->sample_fmt = PreferredSampleFormat(codec);
        context->bit_rate = format.bitRate;
        context->rc_min_rate = format.minRate;
        context->rc_max_rate = format.maxRate;
        av_channel_layout_default(&context->ch_layout, format.channels);
        if (format.jointStereo)
            av_opt_set(context->priv_data, "mode", "joint_stereo", 0);
        if (avcodec_open2(context, codec, nullptr) >= 0)
            return context;
        avcodec_free_context(&context);
    }
    return nullptr;
}

int AsfPacketSize(int blockAlign)
{
    const int payload = kAsfPayloadHeader + std::max(blockAlign, 1);
    const int payloads = std::max(1, (kAsfDefaultPacket - kAsfPacketHeader) / payload);
    return kAsfPacketHeader + payloads * payload;
}

int PutToSink(void* opaque, uint8_t* data, int size)
{
    return static_cast<ByteSink*>(opaque)->Put(data, std::size_t(size)) ? size : AVERROR(EIO);
}

int64_t SeekInSink(void* opaque, int64_t offset, int whence)
{
    auto* sink = static_cast<ByteSink*>(opaque);
    if (whence == AVSEEK_SIZE)
        return sink->Size();
    int64_t at = sink->Seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(EIO) : at;
}

} // namespace

// The encoder, converter, frame queue and muxer of one file.
class AudioStreamEncoder::Stream {
public:
    ~Stream()
    {
        if (m_muxer && m_muxer->pb) {
            av_freep(&m_muxer->pb->buffer);
            avio_context_free(&m_muxer->pb);
        }
        avformat_free_context(m_muxer);
        avcodec_free_context(&m_codec);
        swr_free(&m_convert);
        av_audio_fifo_free(m_fifo);
        av_frame_free(&m_frame);
        av_frame_free(&m_converted);
        av_packet_free(&m_packet);
    }

    // The encoder, the queue and the muxer, without its file.
    long Start(const FileFormat& format)
    {
        m_codec = OpenEncoder(format);
        if (!m_codec)
            return kAudioFileNoCodec;
        m_frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : kPcmFrameSize;
        m_fifo = av_audio_fifo_alloc(m_codec->sample_fmt, format.channels, m_frameSize * 2);
        m_frame = av_frame_alloc();
        m_converted = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_fifo || !m_frame || !m_converted || !m_packet || AllocateSamples(m_frame, m_frameSize) ||
            SetTransferFormat(format.rate, format.channels) ||
            avformat_alloc_output_context2(&m_muxer, nullptr, MuxerName(format.container), nullptr) < 0)
            return kAudioFileNoCodec;
        AVStream* stream = avformat_new_stream(m_muxer, nullptr);
        if (!stream || avcodec_parameters_from_context(stream->codecpar, m_codec) < 0)
            return kAudioFileNoCodec;
        stream->time_base = {1, m_codec->sample_rate};
        m_container = format.container;
        return kAudioFileOk;
    }

    long OpenSink(ByteSink& sink)
    {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kSinkBuffer));
        m_muxer->pb = buffer ? avio_alloc_context(buffer, kSinkBuffer, 1, &sink, nullptr, &PutToSink, &SeekInSink)
                             : nullptr;
        if (!m_muxer->pb)
            av_free(buffer);
        return m_muxer->pb ? kAudioFileOk : kAudioFileCannotOpen;
    }

    // An ID3v2 tag of an MP2 file comes as the leading bytes.
    long WriteHeader(const NamedValues& tags, const std::vector<unsigned char>& leading)
    {
        for (const auto& [name, value] : tags)
            av_dict_set(&m_muxer->metadata, name.c_str(), value.c_str(), 0);
        if (!leading.empty())
            avio_write(m_muxer->pb, leading.data(), int(leading.size()));
        AVDictionary* options = nullptr;
        if (m_container == Container::Wma)
            av_dict_set_int(&options, "packet_size", AsfPacketSize(m_codec->block_align), 0);
        int written = avformat_write_header(m_muxer, &options);
        av_dict_free(&options);
        return written < 0 ? kAudioFileWriteFailed : kAudioFileOk;
    }

    long SetTransferFormat(int rate, int channels)
    {
        if (rate <= 0 || channels < 1 || channels > 8)
            return kAudioFileBadArgument;
        AVChannelLayout in;
        av_channel_layout_default(&in, channels);
        swr_free(&m_convert);
        int made = swr_alloc_set_opts2(&m_convert, &m_codec->ch_layout, m_codec->sample_fmt, m_codec->sample_rate,
                                       &in, AV_SAMPLE_FMT_S16, rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(m_convert) < 0)
            return kAudioFileBadArgument;
        m_inChannels = channels;
        return kAudioFileOk;
    }

    long Write(const int16_t* samples, std::size_t count)
    {
        if (m_drained)
            return kAudioFileOk;
        int frames = int(count / std::size_t(m_inChannels));
        const auto* in = reinterpret_cast<const uint8_t*>(samples);
        if (long error = Queue(frames ? &in : nullptr, frames))
            return error;
        return Flushed(Encode(false));
    }

    long Drain()
    {
        if (m_drained)
            return kAudioFileOk;
        long error = Queue(nullptr, 0);
        if (!error)
            error = Encode(true);
        m_drained = true;
        return Flushed(error);
    }

    long Close()
    {
        long error = Drain();
        if (av_write_trailer(m_muxer) < 0 && !error)
            error = kAudioFileWriteFailed;
        avio_flush(m_muxer->pb);
        if (m_muxer->pb->error < 0 && !error)
            error = kAudioFileWriteFailed;
        return error;
    }

private:
    // The bytes muxed so far go to the file; the error, or the file's.
    long Flushed(long error)
    {
        avio_flush(m_muxer->pb);
        return error ? error : m_muxer->pb->error < 0 ? kAudioFileWriteFailed : kAudioFileOk;
    }

    // Gives the frame a buffer of that many samples in the encoder's format.
    long AllocateSamples(AVFrame* frame, int samples)
    {
        av_frame_unref(frame);
        frame->nb_samples = samples;
        frame->format = m_codec->sample_fmt;
        frame->sample_rate = m_codec->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &m_codec->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return kAudioFileNoCodec;
        return kAudioFileOk;
    }

    // Converts the samples (none: what the converter holds) into the queue,
    // through a buffer that grows to the largest block seen.
    long Queue(const uint8_t** in, int frames)
    {
        int room = swr_get_out_samples(m_convert, frames);
        if (room <= 0)
            return kAudioFileOk;
        if (room > m_convertedRoom) {
            if (AllocateSamples(m_converted, room))
                return kAudioFileWriteFailed;
            m_convertedRoom = room;
        }
        int made = swr_convert(m_convert, m_converted->extended_data, room, in, frames);
        return made < 0 || av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(m_converted->extended_data), made) < made
                   ? kAudioFileWriteFailed
                   : kAudioFileOk;
    }

    // Encodes whole frames from the queue; at the end also the rest, then drains.
    long Encode(bool last)
    {
        while (av_audio_fifo_size(m_fifo) >= m_frameSize || (last && av_audio_fifo_size(m_fifo) > 0))
            if (long error = EncodeFrame(std::min(m_frameSize, av_audio_fifo_size(m_fifo))))
                return error;
        return last ? Send(nullptr) : kAudioFileOk;
    }

    // The frame's one buffer is used again, copied first only while the
    // encoder still holds the last frame.
    long EncodeFrame(int frames)
    {
        m_frame->nb_samples = m_frameSize;
        if (av_frame_make_writable(m_frame) < 0)
            return kAudioFileWriteFailed;
        m_frame->nb_samples = frames;
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->extended_data), frames);
        m_frame->pts = m_pts;
        m_pts += frames;
        return Send(m_frame);
    }

    long Send(AVFrame* frame)
    {
        if (avcodec_send_frame(m_codec, frame) < 0)
            return kAudioFileWriteFailed;
        while (avcodec_receive_packet(m_codec, m_packet) == 0) {
            m_packet->stream_index = 0;
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_muxer->streams[0]->time_base);
            if (av_interleaved_write_frame(m_muxer, m_packet) < 0)
                return kAudioFileWriteFailed;
        }
        return kAudioFileOk;
    }

    AVCodecContext* m_codec = nullptr;
    AVFormatContext* m_muxer = nullptr;
    SwrContext* m_convert = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_frame = nullptr; // one encoder frame
    AVFrame* m_converted = nullptr;
    int m_convertedRoom = 0;
    AVPacket* m_packet = nullptr;
    int m_frameSize = kPcmFrameSize;
    int m_inChannels = 2;
    int64_t m_pts = 0;
    Container m_container = Container::Wav;
    bool m_drained = false;
};

AudioStreamEncoder::AudioStreamEncoder() = default;
AudioStreamEncoder::~AudioStreamEncoder() = default;

bool AudioStreamEncoder::CanEncode(const FileFormat& format)
{
    AVCodecContext* context = OpenEncoder(format);
    bool ok = context != nullptr;
    avcodec_free_context(&context);
    return ok;
}

long AudioStreamEncoder::Open(ByteSink& sink, const FileFormat& format, const NamedValues& tags,
                              const std::vector<unsigned char>& leading)
{
    m_stream = std::make_unique<Stream>();
    long error = m_stream->Start(format);
    if (!error)
        error = m_stream->OpenSink(sink);
    if (!error)
        error = m_stream->WriteHeader(tags, leading);
    if (error)
        m_stream.reset();
    return error;
}

long AudioStreamEncoder::SetTransferFormat(int rate, int channels)
{
    return m_stream ? m_stream->SetTransferFormat(rate, channels) : kAudioFileNotOpen;
}

long AudioStreamEncoder::Write(const int16_t* samples, std::size_t count)
{
    return m_stream ? m_stream->Write(samples, count) : kAudioFileNotOpen;
}

long AudioStreamEncoder::Drain()
{
    return m_stream ? m_stream->Drain() : kAudioFileNotOpen;
}

long AudioStreamEncoder::Close()
{
    if (!m_stream)
        return kAudioFileOk;
    long error = m_stream->Close();
    m_stream.reset();
    return error;
}

} // namespace audiofile
