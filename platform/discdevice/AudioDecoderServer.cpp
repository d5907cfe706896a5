// The entries of the audio decoder's module (AudioDecoder.h): FFmpeg's
// decoders and libswresample.
#include "platform/discdevice/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>
#include <type_traits>
#include <vector>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

struct Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    ~Input() {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    bool Open(const std::string& path, bool withDecoder, std::string& error) {
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) { error = AvError("cannot open audio file", rc); return false; }
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0) { error = AvError("cannot read stream information", rc); return false; }
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder) { error = "no audio stream"; return false; }
        if (!withDecoder) return true;
        codec = avcodec_alloc_context3(decoder);
        if (!codec) { error = "out of memory"; return false; }
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
        rc = avcodec_open2(codec, decoder, nullptr);
        if (rc < 0) { error = AvError("cannot open decoder", rc); return false; }
        return true;
    }
};

struct Resampler {
    SwrContext* swr = nullptr;
    ~Resampler() { swr_free(&swr); }
    bool Init(const AVCodecContext* codec, std::string& error) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        AVChannelLayout in{}; // zeroed: the copy below first frees what the target holds
        if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&in, codec->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&in, &codec->ch_layout);
        int rc = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 44100, &in, codec->sample_fmt,
                                     codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (rc < 0 || swr_init(swr) < 0) { error = "cannot convert the audio to CD format"; return false; }
        return true;
    }
};

class DecodeRun {
public:
    DecodeRun(Input& in, Resampler& rs, const AudioDecoder::Sink& sink) : m_in(in), m_rs(rs), m_sink(sink) {}

    bool Run(std::string& error) {
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        m_frame = frame.get();
        while (av_read_frame(m_in.format, packet.get()) >= 0) {
            bool ours = packet->stream_index == m_in.stream;
            int rc = ours ? avcodec_send_packet(m_in.codec, packet.get()) : 0;
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR_INVALIDDATA) { error = AvError("decoding failed", rc); return false; }
            if (ours && !Drain(error)) return false;
        }
        avcodec_send_packet(m_in.codec, nullptr);
        if (!Drain(error)) return false;
        return Emit(nullptr, 0, error);  // flush the resampler
    }

private:
    // A damaged frame (the cut end of a truncated file among them) is
    // skipped like a damaged packet: what decodes of the file is written.
    bool Drain(std::string& error) {
        for (;;) {
            int rc = avcodec_receive_frame(m_in.codec, m_frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || rc == AVERROR_INVALIDDATA) return true;
            if (rc < 0) { error = AvError("decoding failed", rc); return false; }
            bool ok = Emit(const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples, error);
            av_frame_unref(m_frame);
            if (!ok) return false;
        }
    }

    bool Emit(const uint8_t** data, int samples, std::string& error) {
        int room = swr_get_out_samples(m_rs.swr, samples);
        if (room <= 0) return true;
        m_buffer.resize(size_t(room) * 4);
        uint8_t* out = m_buffer.data();
        int got = swr_convert(m_rs.swr, &out, room, data, samples);
        if (got < 0) { error = "audio conversion failed"; return false; }
        if (got > 0 && !m_sink(m_buffer.data(), size_t(got) * 4)) { error = "stopped"; return false; }
        return true;
    }

    Input& m_in;
    Resampler& m_rs;
    const AudioDecoder::Sink& m_sink;
    AVFrame* m_frame = nullptr;
    std::vector<uint8_t> m_buffer;
};

}  // namespace

MODULE_EXPORT bool EstimateAudioSize(const std::string& path, uint64_t& bytes, std::string& error) {
    static_assert(std::is_same_v<decltype(&EstimateAudioSize), AudioDecoder::EstimateSizeFunction>);
    Input in;
    if (!in.Open(path, false, error)) return false;
    const AVStream* s = in.format->streams[in.stream];
    int64_t samples = 0;
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        samples = av_rescale_q(s->duration, s->time_base, AVRational{1, 44100});
    else if (in.format->duration != AV_NOPTS_VALUE && in.format->duration > 0)
        samples = av_rescale_q(in.format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 44100});
    if (samples <= 0) { error = "the audio has no known length"; return false; }
    bytes = uint64_t(samples) * 4;
    return true;
}

MODULE_EXPORT void ReadAudioTags(const std::string& path, AudioTags& tags) {
    static_assert(std::is_same_v<decltype(&ReadAudioTags), AudioDecoder::ReadTagsFunction>);
    Input in;
    std::string error;
    if (!in.Open(path, false, error)) return;
    auto tag = [&](const char* key) {
        for (const AVDictionary* d : {in.format->metadata, in.format->streams[in.stream]->metadata})
            if (const AVDictionaryEntry* e = av_dict_get(d, key, nullptr, 0); e && e->value && *e->value) return std::string(e->value);
        return std::string();
    };
    tags.title = tag("title");
    tags.artist = tag("artist");
    tags.album = tag("album");
    tags.albumArtist = tag("album_artist");
}

MODULE_EXPORT bool DecodeAudio(const std::string& path, const AudioDecoder::Sink& sink, std::string& error) {
    static_assert(std::is_same_v<decltype(&DecodeAudio), AudioDecoder::DecodeFunction>);
    Input in;
    if (!in.Open(path, true, error)) return false;
    Resampler rs;
    if (!rs.Init(in.codec, error)) return false;
    return DecodeRun(in, rs, sink).Run(error);
}
