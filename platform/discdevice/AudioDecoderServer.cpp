// The entries of the audio decoder's module (AudioDecoder.h): FFmpeg's
// decoders and libswresample.
#include "platform/discdevice/AudioDecoder.h"
#include "platform/ffmpeg/FrameResampler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <type_traits>

// C linkage keeps an entry's name unmangled and default visibility exports it, so it can be looked
// up by its plain name even in a module built with hidden symbols.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string AvError(const char* what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// An audio file opened for reading, with its decoder when asked for. The destructor also serves a
// half-opened one: both FFmpeg calls accept a pointer that is still null, so Open can return at
// any step without cleaning up.
struct Input {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    ~Input() {
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
    // Without withDecoder it stops once the stream is chosen, which is enough for the length and
    // the tags. On false, error holds the reason.
    bool Open(const std::string& path, bool withDecoder, std::string& error) {
        int rc = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
        if (rc < 0) { error = AvError("cannot open audio file", rc); return false; }
        // Some formats carry no complete stream parameters in their header; this reads ahead into
        // the packets to fill them in.
        rc = avformat_find_stream_info(format, nullptr);
        if (rc < 0) { error = AvError("cannot read stream information", rc); return false; }
        const AVCodec* decoder = nullptr;
        // The two -1 ask for no particular stream. Asking for the decoder as well makes a stream
        // that FFmpeg cannot decode fail here, even when only its size or tags are wanted.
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

// Carries one file from packets to frames to CD samples to the sink. It keeps references, so the
// Input, opened with its decoder, and the sink must outlive it.
class DecodeRun {
public:
    DecodeRun(Input& in, const AudioDecoder::Sink& sink) : m_in(in), m_sink(sink) {}

    bool Run(std::string& error) {
        std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
        std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
        m_frame = frame.get();
        int read = 0;
        while ((read = av_read_frame(m_in.format, packet.get())) >= 0) {
            bool ours = packet->stream_index == m_in.stream;
            int rc = ours ? avcodec_send_packet(m_in.codec, packet.get()) : 0;
            // The decoder holds its own reference to whatever it still needs, and the packet must
            // be empty before the next read fills it.
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR_INVALIDDATA) { error = AvError("decoding failed", rc); return false; }
            // One packet can yield no frame or several, so the finished ones are taken out before
            // the next packet goes in.
            if (ours && !Drain(error)) return false;
        }
        // The end of the file, or damaged data at its cut end; a read error
        // leaves the rest unread.
        if (read != AVERROR_EOF && read != AVERROR_INVALIDDATA) { error = AvError("cannot read the audio file", read); return false; }
        // A null packet tells the decoder that the input is over, so that it gives out the frames
        // it was holding back.
        avcodec_send_packet(m_in.codec, nullptr);
        if (!Drain(error)) return false;
        return Emit(nullptr, error);  // flush the resampler
    }

private:
    // A damaged frame (the cut end of a truncated file among them) is
    // skipped like a damaged packet: what decodes of the file is written.
    bool Drain(std::string& error) {
        for (;;) {
            int rc = avcodec_receive_frame(m_in.codec, m_frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF || rc == AVERROR_INVALIDDATA) return true;
            if (rc < 0) { error = AvError("decoding failed", rc); return false; }
            // The result is kept until the frame is unreferenced, so a refused frame is released
            // too.
            bool ok = Emit(m_frame, error);
            av_frame_unref(m_frame);
            if (!ok) return false;
        }
    }

    // CD audio whatever the frame's layout: a stream whose layout changes
    // part-way is converted as it goes.
    bool Emit(const AVFrame* frame, std::string& error) {
        std::span<const int16_t> pcm;
        if (!m_cd.Convert(frame, &pcm)) { error = "cannot convert the audio to CD format"; return false; }
        // A conversion can yield no samples yet, and then the sink is not called. A false from the
        // sink ends the whole run.
        if (!pcm.empty() && !m_sink(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size_bytes())) {
            error = "stopped";
            return false;
        }
        return true;
    }

    Input& m_in;
    const AudioDecoder::Sink& m_sink;
    AVFrame* m_frame = nullptr;
    ffmpeg::FrameResampler m_cd{44100, 2};
};

}  // namespace

MODULE_EXPORT bool EstimateAudioSize(const std::string& path, uint64_t& bytes, std::string& error) {
    // A signature that drifts from the type the caller uses breaks the build here instead of the
    // call at run time.
    static_assert(std::is_same_v<decltype(&EstimateAudioSize), AudioDecoder::EstimateSizeFunction>);
    Input in;
    if (!in.Open(path, false, error)) return false;
    const AVStream* s = in.format->streams[in.stream];
    int64_t samples = 0;
    // The stream's own duration is preferred to the container's, which counts in AV_TIME_BASE
    // units. Two seconds become 88,200 samples at 44,100 Hz, and at 4 bytes for a 16-bit stereo
    // pair 352,800 bytes.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        samples = av_rescale_q(s->duration, s->time_base, AVRational{1, 44100});
    else if (in.format->duration != AV_NOPTS_VALUE && in.format->duration > 0)
        samples = av_rescale_q(in.format->duration, AVRational{1, AV_TIME_BASE}, AVRational{1, 44100});
    if (samples <= 0) { error = "the audio has no known length"; return false; }
    bytes = uint64_t(samples) * 4;
    return true;
}

// A file that cannot be opened leaves tags as they were; otherwise all four fields are
// overwritten, with an empty string where a tag is missing.
MODULE_EXPORT void ReadAudioTags(const std::string& path, AudioTags& tags) {
    static_assert(std::is_same_v<decltype(&ReadAudioTags), AudioDecoder::ReadTagsFunction>);
    Input in;
    std::string error;
    if (!in.Open(path, false, error)) return;
    auto tag = [&](const char* key) {
        // The container's tags win over the stream's, where formats such as Ogg keep them. An
        // empty value counts as missing, so the search goes on.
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
    return DecodeRun(in, sink).Run(error);
}
