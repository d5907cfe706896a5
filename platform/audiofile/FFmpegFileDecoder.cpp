#include "platform/audiofile/FFmpegFileDecoder.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/SampleQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace audiofile {

namespace {

// Whether the file's first bytes (its name aside) are those of a kind that
// libavformat knows.
bool OfKnownKind(const std::string& path)
{
    constexpr std::size_t kProbeBytes = 64 * 1024;
    std::vector<unsigned char> head(kProbeBytes + AVPROBE_PADDING_SIZE, 0);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    const std::size_t read = std::fread(head.data(), 1, kProbeBytes, file);
    std::fclose(file);
    AVProbeData probe{"", head.data(), int(read), nullptr};
    int score = 0;
    return av_probe_input_format3(&probe, 1, &score) && score > AVPROBE_SCORE_RETRY;
}

// The names libavformat gives a field, first the generic one.
const std::vector<const char*>& NamesOf(TagField field)
{
    static const std::array<std::vector<const char*>, kTagFieldCount> kNames = {{
        {"title"},
        {"artist", "author", "album_artist"},
        {"album"},
        {"date", "year", "WM/Year", "TYER", "TDRC"},
        {"comment", "description"},
        {"track", "tracknumber"},
        {"genre"},
    }};
    return kNames[std::size_t(field)];
}

std::string Lookup(const AVDictionary* dictionary, TagField field)
{
    for (const char* name : NamesOf(field))
        if (const AVDictionaryEntry* entry = av_dict_get(dictionary, name, nullptr, 0); entry && *entry->value)
            return entry->value;
    return {};
}

// The tags of a file: the container's, then the audio stream's for
// fields the container left empty (Ogg keeps its comments there).
AudioTags TagsOfMetadata(const AVDictionary* container, const AVDictionary* stream)
{
    AudioTags tags;
    for (int i = 0; i < kTagFieldCount; ++i) {
        const auto field = TagField(i);
        std::string value = Lookup(container, field);
        tags.Set(field, value.empty() ? Lookup(stream, field) : std::move(value));
    }
    return tags;
}

} // namespace

// The open file: demuxer, decoder, converter and the samples converted
// but not yet read.
class FFmpegFileDecoder : public AudioFileDecoder {
public:
    ~FFmpegFileDecoder() override
    {
        swr_free(&m_convert);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    // A file that libavformat does not know, or one without an audio
    // stream, is not audio; one of a known kind that cannot be opened or
    // decoded is damaged.
    long Open(const std::string& path)
    {
        av_log_set_level(AV_LOG_QUIET);
        if (avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0)
            return OfKnownKind(path) ? kAudioFileDamaged : kAudioFileBadData;
        if (avformat_find_stream_info(m_format, nullptr) < 0)
            return kAudioFileDamaged;
        const AVCodec* codec = nullptr;
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec)
            return m_stream == AVERROR_DECODER_NOT_FOUND ? kAudioFileNoCodec : kAudioFileBadData;
        m_codec = avcodec_alloc_context3(codec);
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_codec || !m_packet || !m_frame ||
            avcodec_parameters_to_context(m_codec, m_format->streams[m_stream]->codecpar) < 0 ||
            avcodec_open2(m_codec, codec, nullptr) < 0 || m_codec->sample_rate <= 0 ||
            m_codec->ch_layout.nb_channels <= 0)
            return kAudioFileDamaged;
        m_tags = TagsOfMetadata(m_format->metadata, m_format->streams[m_stream]->metadata);
        return SetTransferFormat(FileRate(), FileChannels());
    }

    long SetTransferFormat(int rate, int channels) override
    {
        if (rate <= 0 || channels <= 0 || channels > 8)
            return kAudioFileBadArgument;
        if (m_started && (rate != m_rate || channels != m_channels))
            return kAudioFileBadArgument; // samples of the old format are queued
        AVChannelLayout out;
        av_channel_layout_default(&out, channels);
        swr_free(&m_convert);
        int made = swr_alloc_set_opts2(&m_convert, &out, AV_SAMPLE_FMT_S16, rate, &m_codec->ch_layout,
                                       m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out);
        if (made < 0 || swr_init(m_convert) < 0)
            return kAudioFileBadArgument;
        m_rate = rate;
        m_channels = channels;
        return kAudioFileOk;
    }

    long Read(std::size_t count, std::span<const int16_t>* out) override
    {
        if (count < std::size_t(m_channels))
            return kAudioFileBadArgument; // an empty answer means the end
        count -= count % std::size_t(m_channels);
        m_started = true;
        m_pending.Begin();
        while (m_pending.Size() < count && !m_finished)
            if (long error = DecodeMore())
                return error;
        *out = m_pending.HandOut(count);
        return kAudioFileOk;
    }

    int64_t Frames() const override
    {
        const AVStream* s = m_format->streams[m_stream];
        int64_t units = s->duration;
        AVRational base = s->time_base;
        if (units == AV_NOPTS_VALUE || units <= 0) {
            units = m_format->duration;
            base = AV_TIME_BASE_Q;
        }
        return units == AV_NOPTS_VALUE || units <= 0 ? 0 : av_rescale_q(units, base, AVRational{1, m_rate});
    }

    std::string FormatName() const override
    {
        const AVCodecDescriptor* d = avcodec_descriptor_get(m_codec->codec_id);
        std::string name = d && d->long_name ? d->long_name : "audio";
        name += ", " + std::to_string(m_codec->sample_rate) + " Hz";
        if (m_format->bit_rate > 0)
            name += ", " + std::to_string(m_format->bit_rate / 1000) + " kbit/s";
        return name + ", " + std::to_string(m_codec->ch_layout.nb_channels) + " channels";
    }

    const AudioTags& Tags() const override { return m_tags; }
    int FileRate() const override { return m_codec->sample_rate; }
    int FileChannels() const override { return m_codec->ch_layout.nb_channels; }

private:
    // Reads one packet of the stream (or drains at the end) and converts
    // what the decoder gives. A damaged packet is skipped.
    long DecodeMore()
    {
        int read = av_read_frame(m_format, m_packet);
        if (read < 0 && read != AVERROR_EOF)
            return Finish();
        if (read == 0 && m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet);
            return kAudioFileOk;
        }
        int sent = avcodec_send_packet(m_codec, read == 0 ? m_packet : nullptr);
        av_packet_unref(m_packet);
        if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
            return kAudioFileBadData;
        while (avcodec_receive_frame(m_codec, m_frame) == 0) {
            Convert(const_cast<const uint8_t**>(m_frame->extended_data), m_frame->nb_samples);
            av_frame_unref(m_frame);
        }
        return read == 0 ? kAudioFileOk : Finish();
    }

    long Finish()
    {
        Convert(nullptr, 0);
        m_finished = true;
        return kAudioFileOk;
    }

    void Convert(const uint8_t** in, int frames)
    {
        int room = swr_get_out_samples(m_convert, frames);
        if (room <= 0)
            return;
        auto* dest = reinterpret_cast<uint8_t*>(m_pending.Grow(std::size_t(room) * std::size_t(m_channels)));
        int made = swr_convert(m_convert, &dest, room, in, frames);
        m_pending.Made(std::size_t(std::max(made, 0)) * std::size_t(m_channels));
    }

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_convert = nullptr;
    int m_stream = -1;
    int m_rate = 0;     // the transfer format
    int m_channels = 0;
    bool m_started = false;
    bool m_finished = false;
    SampleQueue m_pending;
    AudioTags m_tags;
};

std::unique_ptr<AudioFileDecoder> OpenWithFFmpeg(const std::string& path, long* error)
{
    auto decoder = std::make_unique<FFmpegFileDecoder>();
    *error = decoder->Open(path);
    if (*error)
        decoder.reset();
    return decoder;
}

} // namespace audiofile
