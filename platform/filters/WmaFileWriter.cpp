#include "platform/filters/WmaFileWriter.h"

#include "platform/dshow/DShowErrors.h"
#include "platform/win/WinErrors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace {

constexpr int kIoBuffer = 64 * 1024;

AVCodecContext* OpenCodec(int rate, int channels, LONG bitRate)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("wmav2");
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!context)
        return nullptr;
    context->sample_rate = rate;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->bit_rate = bitRate;
    av_channel_layout_default(&context->ch_layout, channels);
    av_log_set_level(AV_LOG_QUIET);
    if (avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

} // namespace

// The codec, resampler, frame queue and muxer of one file.
class WmaFileWriter::Encoder {
public:
    explicit Encoder(WmaFileWriter* file) : m_file(file) {}
    ~Encoder()
    {
        if (m_format) {
            avio_context_free(&m_format->pb);
            avformat_free_context(m_format);
        }
        avcodec_free_context(&m_codec);
        swr_free(&m_resampler);
        av_audio_fifo_free(m_fifo);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
    }

    HRESULT Open(const WAVEFORMATEX& wf, LONG bitRate, const MediaTags& tags)
    {
        m_codec = OpenCodec(int(wf.nSamplesPerSec), wf.nChannels, bitRate);
        if (!m_codec)
            return VFW_E_TYPE_NOT_ACCEPTED;
        if (swr_alloc_set_opts2(&m_resampler, &m_codec->ch_layout, AV_SAMPLE_FMT_FLTP, m_codec->sample_rate,
                                &m_codec->ch_layout, AV_SAMPLE_FMT_S16, m_codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(m_resampler) < 0)
            return E_FAIL;
        m_fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, wf.nChannels, m_codec->frame_size);
        m_frame = av_frame_alloc();
        m_packet = av_packet_alloc();
        if (!m_fifo || !m_frame || !m_packet || avformat_alloc_output_context2(&m_format, nullptr, "asf", nullptr) < 0)
            return E_OUTOFMEMORY;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
        m_format->pb = buffer ? avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, &WritePacket, &SeekFile) : nullptr;
        AVStream* stream = m_format->pb ? avformat_new_stream(m_format, nullptr) : nullptr;
        if (!stream)
            return E_OUTOFMEMORY;
        avcodec_parameters_from_context(stream->codecpar, m_codec);
        stream->time_base = {1, m_codec->sample_rate};
        for (const auto& [name, value] : tags.All())
            av_dict_set(&m_format->metadata, name == "year" ? "date" : name.c_str(), value.c_str(), 0);
        return avformat_write_header(m_format, nullptr) < 0 ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : S_OK;
    }

    HRESULT Write(const BYTE* data, std::size_t size)
    {
        int frames = int(size / (std::size_t(m_codec->ch_layout.nb_channels) * 2));
        uint8_t** planes = nullptr;
        if (av_samples_alloc_array_and_samples(&planes, nullptr, m_codec->ch_layout.nb_channels, frames,
                                               AV_SAMPLE_FMT_FLTP, 0) < 0)
            return E_OUTOFMEMORY;
        const uint8_t* in = data;
        int made = swr_convert(m_resampler, planes, frames, &in, frames);
        bool queued = made >= 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(planes), made) == made;
        av_freep(&planes[0]);
        av_freep(&planes);
        if (!queued)
            return E_FAIL;
        return EncodeQueued(false);
    }

    // Encodes the queued whole frames; at the end the rest and the codec's tail.
    HRESULT EncodeQueued(bool end)
    {
        while (av_audio_fifo_size(m_fifo) >= m_codec->frame_size || (end && av_audio_fifo_size(m_fifo) > 0)) {
            int n = std::min(av_audio_fifo_size(m_fifo), m_codec->frame_size);
            av_frame_unref(m_frame);
            m_frame->nb_samples = n;
            m_frame->format = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
            if (av_frame_get_buffer(m_frame, 0) < 0 ||
                av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), n) != n)
                return E_OUTOFMEMORY;
            m_frame->pts = m_pts;
            m_pts += n;
            HRESULT hr = Send(m_frame);
            if (FAILED(hr))
                return hr;
        }
        return end ? Send(nullptr) : S_OK;
    }

    HRESULT Close()
    {
        HRESULT hr = m_drained ? S_OK : EncodeQueued(true);
        if (av_write_trailer(m_format) < 0 && SUCCEEDED(hr))
            hr = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        avio_flush(m_format->pb);
        return hr;
    }

    HRESULT Drain()
    {
        HRESULT hr = m_drained ? S_OK : EncodeQueued(true);
        avio_flush(m_format->pb);
        return hr;
    }

private:
    HRESULT Send(AVFrame* frame)
    {
        if (m_drained)
            return S_OK;
        m_drained = frame == nullptr;
        if (avcodec_send_frame(m_codec, frame) < 0)
            return E_FAIL;
        while (avcodec_receive_packet(m_codec, m_packet) == 0) {
            m_packet->stream_index = 0;
            av_packet_rescale_ts(m_packet, m_codec->time_base, m_format->streams[0]->time_base);
            if (av_interleaved_write_frame(m_format, m_packet) < 0)
                return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        }
        return S_OK;
    }

    static int WritePacket(void* opaque, uint8_t* data, int size)
    {
        auto* self = static_cast<Encoder*>(opaque);
        return SUCCEEDED(self->m_file->Put(data, std::size_t(size))) ? size : AVERROR(EIO);
    }
    static int64_t SeekFile(void* opaque, int64_t offset, int whence)
    {
        auto* self = static_cast<Encoder*>(opaque);
        if (whence == AVSEEK_SIZE)
            return self->m_file->BytesWritten();
        LONGLONG at = self->m_file->Seek(offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(EIO) : at;
    }

    WmaFileWriter* m_file;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int64_t m_pts = 0;
    bool m_drained = false;
};

WmaFileWriter::WmaFileWriter() = default;
WmaFileWriter::~WmaFileWriter() = default;

bool WmaFileWriter::Accepts(const AM_MEDIA_TYPE& mt) const
{
    const WAVEFORMATEX* wf = WaveFormatOf(mt);
    return wf && wf->wFormatTag == WAVE_FORMAT_PCM && wf->wBitsPerSample == 16 &&
           CanEncode(LONG(wf->nSamplesPerSec), wf->nChannels, m_bitRate);
}

bool WmaFileWriter::CanEncode(LONG sampleRate, LONG channels, LONG bitRate)
{
    if (sampleRate <= 0 || channels < 1 || channels > 2 || bitRate <= 0)
        return false;
    AVCodecContext* context = OpenCodec(int(sampleRate), int(channels), bitRate);
    bool opened = context != nullptr;
    avcodec_free_context(&context);
    return opened;
}

HRESULT WmaFileWriter::Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags)
{
    m_encoder = std::make_unique<Encoder>(this);
    return m_encoder->Open(*WaveFormatOf(mt), m_bitRate, tags);
}

HRESULT WmaFileWriter::Write(const BYTE* data, std::size_t size, LONGLONG)
{
    return m_encoder->Write(data, size);
}

HRESULT WmaFileWriter::EndOfStream(bool continued)
{
    HRESULT hr = continued ? S_OK : m_encoder->Drain();
    return FAILED(hr) ? hr : AudioFileWriter::EndOfStream(continued);
}

HRESULT WmaFileWriter::Complete()
{
    HRESULT hr = m_encoder->Close();
    m_encoder.reset();
    return hr;
}
