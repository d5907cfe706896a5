#include "platform/audiofile/OggVorbisWriter.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/FFmpegAudioModule.h"
#include "platform/filters/VorbisSession.h"
#include "platform/win/FileIo.h"

#include <ogg/ogg.h>

#include <cstdio>
#include <random>

namespace audiofile {

namespace {

// The bit rate within the limits given; with neither limit a constant
// rate (managed at the bit rate, as MP3 and MP2 are written), so that the
// file has the rate chosen whatever it holds: an average without limits
// gives far less for a plain sound.
vorbis::Setup SetupOf(const FileFormat& format)
{
    if (format.minRate <= 0 && format.maxRate <= 0)
        return {format.channels, format.rate, format.bitRate, format.bitRate, format.bitRate};
    return {format.channels, format.rate, format.bitRate, format.minRate > 0 ? format.minRate : -1,
            format.maxRate > 0 ? format.maxRate : -1};
}

class OggVorbisWriter : public FileEncoder {
public:
    ~OggVorbisWriter() override
    {
        ogg_stream_clear(&m_stream);
        if (m_file)
            std::fclose(m_file);
    }

    long Open(const std::string& path, const FileFormat& format, const NamedValues& comments)
    {
        if (!m_session.Open(SetupOf(format), comments))
            return kAudioFileNoCodec;
        m_rate = format.rate;
        m_channels = format.channels;
        if (long error = SetTransferFormat(format.rate, format.channels))
            return error;
        ogg_stream_init(&m_stream, static_cast<int>(std::random_device{}() & 0x7FFFFFFF));
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file)
            return kAudioFileCannotOpen;
        for (vorbis::Packet& header : m_session.TakeHeaders())
            PacketIn(header);
        // The headers end their pages: audio begins on a page of its own.
        return Pages(true) ? kAudioFileOk : kAudioFileWriteFailed;
    }

    long SetTransferFormat(int rate, int channels) override
    {
        if (rate <= 0 || channels < 1 || channels > 8)
            return kAudioFileBadArgument;
        m_convert.reset();
        if (rate != m_rate || channels != m_channels) {
            m_convert = ffmpeg::NewConverter({SampleType::S16, false, channels, 0, rate},
                                             {SampleType::Float, true, m_channels, 0, m_rate});
            if (!m_convert)
                return kAudioFileBadArgument;
        }
        m_inChannels = channels;
        return kAudioFileOk;
    }

    long Write(const int16_t* samples, std::size_t count) override
    {
        const auto* in = reinterpret_cast<const uint8_t*>(samples);
        if (!Feed(&in, static_cast<int>(count / std::size_t(m_inChannels))))
            return kAudioFileWriteFailed;
        // A block goes to the disk at once, so that a full disk fails its write.
        return Pages(false) && std::fflush(m_file) == 0 ? kAudioFileOk : kAudioFileWriteFailed;
    }

    long Close() override
    {
        bool ok = Feed(nullptr, 0) && m_session.Drain(&m_packets);
        for (std::size_t i = 0; i < m_packets.size(); ++i)
            PacketIn(m_packets[i], i + 1 == m_packets.size());
        m_packets.clear();
        ok = ok && Pages(true);
        ok = SyncAndClose(m_file) && ok;
        m_file = nullptr;
        return ok ? kAudioFileOk : kAudioFileWriteFailed;
    }

private:
    // Encodes the samples (none: what the converter holds), through the
    // converter into the session's buffer when the format differs.
    bool Feed(const uint8_t** in, int frames)
    {
        if (!m_convert) {
            if (in && !m_session.Encode(reinterpret_cast<const short*>(*in), frames, &m_packets))
                return false;
        } else if (const int room = m_convert->Room(frames); room > 0) {
            float** buffer = m_session.Buffer(room);
            const int made = m_convert->Convert(reinterpret_cast<uint8_t* const*>(buffer), room, in, frames);
            if (made < 0 || !m_session.Wrote(made, &m_packets))
                return false;
        }
        for (vorbis::Packet& packet : m_packets)
            PacketIn(packet);
        m_packets.clear();
        return true;
    }

    void PacketIn(vorbis::Packet& data, bool last = false)
    {
        ogg_packet packet{};
        packet.packet = data.data.data();
        packet.bytes = static_cast<long>(data.data.size());
        packet.b_o_s = m_packetNo == 0;
        packet.e_o_s = last;
        packet.granulepos = data.granule < 0 ? 0 : data.granule;
        packet.packetno = m_packetNo++;
        ogg_stream_packetin(&m_stream, &packet);
    }

    // Writes the pages that are full, or with flush every page held (the
    // last one marked as the stream's end after the last packet).
    bool Pages(bool flush)
    {
        ogg_page page;
        while (flush ? ogg_stream_flush(&m_stream, &page) : ogg_stream_pageout(&m_stream, &page))
            if (std::fwrite(page.header, 1, std::size_t(page.header_len), m_file) != std::size_t(page.header_len) ||
                std::fwrite(page.body, 1, std::size_t(page.body_len), m_file) != std::size_t(page.body_len))
                return false;
        return true;
    }

    vorbis::Session m_session;
    std::vector<vorbis::Packet> m_packets;
    ogg_stream_state m_stream{};
    std::unique_ptr<SampleConverter> m_convert; // null in the file's own format
    std::FILE* m_file = nullptr;
    int m_rate = 44100;
    int m_channels = 2;
    int m_inChannels = 2;
    std::int64_t m_packetNo = 0;
};

} // namespace

bool CanEncodeOggVorbis(const FileFormat& format)
{
    return vorbis::CanEncode(SetupOf(format));
}

std::unique_ptr<FileEncoder> OpenOggVorbisFile(const std::string& path, const FileFormat& format,
                                               const NamedValues& comments, long* error)
{
    auto writer = std::make_unique<OggVorbisWriter>();
    *error = writer->Open(path, format, comments);
    if (*error)
        writer.reset();
    return writer;
}

} // namespace audiofile
