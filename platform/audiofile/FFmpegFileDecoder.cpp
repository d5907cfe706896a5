#include "platform/audiofile/FFmpegFileDecoder.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/PacketDecoder.h"
#include "platform/audiofile/SampleQueue.h"
#include "platform/audiofile/SegmentedDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>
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

// The open file: demuxer, decoder and the samples converted but not yet
// read; an MP3 stream read on all cores goes to the segmented decoder.
class FFmpegFileDecoder : public AudioFileDecoder {
public:
    ~FFmpegFileDecoder() override
    {
        m_segments.reset();
        m_decoder.reset();
        av_packet_free(&m_packet);
        avformat_close_input(&m_format);
    }

    // A file that libavformat does not know, or one without an audio
    // stream, is not audio; one of a known kind that cannot be opened or
    // decoded is damaged.
    long Open(const std::string& path, bool onAllCores)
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
        m_packet = av_packet_alloc();
        m_decoder = PacketDecoder::Open(codec, Stream().codecpar);
        if (!m_packet || !m_decoder)
            return kAudioFileDamaged;
        m_tags = TagsOfMetadata(m_format->metadata, Stream().metadata);
        m_rate = FileRate();
        m_channels = FileChannels();
        if (onAllCores)
            MakeSegmented(codec);
        return kAudioFileOk;
    }

    long SetTransferFormat(int rate, int channels) override
    {
        if (rate <= 0 || channels <= 0 || channels > 8)
            return kAudioFileBadArgument;
        if (m_started && (rate != m_rate || channels != m_channels))
            return kAudioFileBadArgument; // samples of the old format are queued
        if (long error = m_decoder->SetTransferFormat(rate, channels))
            return error;
        if (rate != FileRate() || channels != FileChannels())
            m_segments.reset(); // a resampler keeps state from segment to segment
        m_rate = rate;
        m_channels = channels;
        return kAudioFileOk;
    }

    long Read(std::size_t count, std::span<const int16_t>* out) override
    {
        if (count < std::size_t(m_channels))
            return kAudioFileBadArgument; // an empty answer means the end
        if (m_failed)
            return m_failed; // the stream is cut short where the file failed
        count -= count % std::size_t(m_channels);
        m_started = true;
        m_pending.Begin();
        while (m_pending.Size() < count && !m_finished)
            if (long error = m_segments ? DecodeSegment() : DecodeMore())
                return error;
        *out = m_pending.HandOut(count);
        return kAudioFileOk;
    }

    int64_t Frames() const override
    {
        const AVStream& s = Stream();
        int64_t units = s.duration;
        AVRational base = s.time_base;
        if (units == AV_NOPTS_VALUE || units <= 0) {
            units = m_format->duration;
            base = AV_TIME_BASE_Q;
        }
        return units == AV_NOPTS_VALUE || units <= 0 ? 0 : av_rescale_q(units, base, AVRational{1, m_rate});
    }

    std::string FormatName() const override
    {
        const AVCodecDescriptor* d = avcodec_descriptor_get(m_decoder->Codec().codec_id);
        std::string name = d && d->long_name ? d->long_name : "audio";
        name += ", " + std::to_string(FileRate()) + " Hz";
        if (m_format->bit_rate > 0)
            name += ", " + std::to_string(m_format->bit_rate / 1000) + " kbit/s";
        return name + ", " + std::to_string(FileChannels()) + " channels";
    }

    const AudioTags& Tags() const override { return m_tags; }
    int FileRate() const override { return m_decoder->Rate(); }
    int FileChannels() const override { return m_decoder->Channels(); }

private:
    const AVStream& Stream() const { return *m_format->streams[m_stream]; }

    // An MP3 stream longer than a segment is decoded on as many cores as
    // there are (SegmentedDecoder.h); a shorter one stays on this thread.
    void MakeSegmented(const AVCodec* codec)
    {
        const AVCodecParameters* stream = Stream().codecpar;
        const int64_t segment = int64_t(SegmentedDecoder::kSegmentFrames) * std::max(stream->frame_size, 576);
        if (stream->codec_id != AV_CODEC_ID_MP3 || Frames() <= segment)
            return;
        const int cores = int(std::max(1U, std::thread::hardware_concurrency()));
        m_segments = std::make_unique<SegmentedDecoder>(codec, stream, cores);
    }

    // Whether a read's result is an error of the file itself (an I/O
    // error, as on a failing disk), which leaves the stream cut short: it
    // is neither the end nor damaged data.
    static bool IsReadError(int read)
    {
        return read < 0 && read != AVERROR_EOF && read != AVERROR_INVALIDDATA;
    }

    // Demuxes until a segment is in flight on every core (or the stream
    // ends), then adds the oldest segment's samples; a read error fails
    // the read.
    long DecodeSegment()
    {
        while (!m_demuxed && !m_segments->Busy()) {
            const int read = av_read_frame(m_format, m_packet);
            if (IsReadError(read))
                return m_failed = kAudioFileDamaged;
            if (read < 0) {
                m_segments->Finish();
                m_demuxed = true;
            } else if (m_packet->stream_index == m_stream) {
                m_segments->Add(m_packet);
            }
            av_packet_unref(m_packet);
        }
        if (m_segments->Idle()) {
            m_finished = true;
            return kAudioFileOk;
        }
        return m_segments->TakeOldest(&m_pending);
    }

    // Reads one packet of the stream (or drains at the end) and converts
    // what the decoder gives. A damaged packet is skipped; a read error
    // fails the read.
    long DecodeMore()
    {
        const int read = av_read_frame(m_format, m_packet);
        if (IsReadError(read))
            return m_failed = kAudioFileDamaged;
        if (read < 0 && read != AVERROR_EOF)
            return Finish();
        if (read == 0 && m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet);
            return kAudioFileOk;
        }
        const bool decoded = m_decoder->Decode(read == 0 ? m_packet : nullptr, &m_pending);
        av_packet_unref(m_packet);
        if (!decoded)
            return kAudioFileBadData;
        return read == 0 ? kAudioFileOk : Finish();
    }

    long Finish()
    {
        m_decoder->Flush(&m_pending);
        m_finished = true;
        return kAudioFileOk;
    }

    AVFormatContext* m_format = nullptr;
    AVPacket* m_packet = nullptr;
    std::unique_ptr<PacketDecoder> m_decoder;
    int m_stream = -1;
    int m_rate = 0;     // the transfer format
    int m_channels = 0;
    bool m_started = false;
    bool m_finished = false;
    bool m_demuxed = false; // every packet went to a segment
    long m_failed = kAudioFileOk; // the file's read failed
    std::unique_ptr<SegmentedDecoder> m_segments;
    SampleQueue m_pending;
    AudioTags m_tags;
};

std::unique_ptr<AudioFileDecoder> OpenWithFFmpeg(const std::string& path, bool onAllCores, long* error)
{
    auto decoder = std::make_unique<FFmpegFileDecoder>();
    *error = decoder->Open(path, onAllCores);
    if (*error)
        decoder.reset();
    return decoder;
}

} // namespace audiofile
