#include "platform/audiofile/AudioFileEncoder.h"

#include "platform/audiofile/AudioFile.h"

namespace audiofile {

namespace {

bool ValidFormat(const FileFormat& format)
{
    return format.rate > 0 && format.rate <= 192000 && format.channels >= 1 && format.channels <= 2;
}

} // namespace

AudioFileEncoder::AudioFileEncoder() = default;
AudioFileEncoder::~AudioFileEncoder() = default;

bool AudioFileEncoder::CanEncode(const FileFormat& format)
{
    if (!ValidFormat(format))
        return false;
    if (format.container == Container::Ogg)
        return OggVorbisWriter::CanEncode(format);
    return AudioStreamEncoder::CanEncode(format);
}

long AudioFileEncoder::Create(const std::string& target, const FileFormat& format, const AudioTags& tags)
{
    if (!ValidFormat(format))
        return kAudioFileNoCodec;
    if (FAILED(m_file.Open(target)))
        return kAudioFileCannotOpen;
    const long error = CreateAt(m_file.Path(), format, tags);
    if (error != kAudioFileOk)
        m_file.Discard();
    return error;
}

long AudioFileEncoder::CreateAt(const std::string& path, const FileFormat& format, const AudioTags& tags)
{
    switch (format.container) {
    case Container::Ogg: {
        const long error = m_ogg.Open(path, format, VorbisComments(tags));
        m_oggOpen = error == kAudioFileOk;
        return error;
    }
    case Container::Mp2:
    case Container::Mp3:
        return m_stream.Open(path, format, {}, Id3v2Tag(tags));
    case Container::Wav:
        return m_stream.Open(path, format, RiffInfoMetadata(tags));
    case Container::Wma:
        return m_stream.Open(path, format, AsfMetadata(tags));
    }
    return kAudioFileNoCodec;
}

long AudioFileEncoder::SetTransferFormat(int rate, int channels)
{
    if (m_oggOpen)
        return m_ogg.SetTransferFormat(rate, channels);
    return m_stream.SetTransferFormat(rate, channels);
}

long AudioFileEncoder::Write(const int16_t* samples, std::size_t count)
{
    if (m_oggOpen)
        return m_ogg.Write(samples, count);
    return m_stream.Write(samples, count);
}

long AudioFileEncoder::Close()
{
    long error = kAudioFileOk;
    if (m_oggOpen) {
        m_oggOpen = false;
        error = m_ogg.Close();
    } else {
        error = m_stream.Close();
    }
    // What was written takes the name also when the close failed (a full
    // disk): a recording keeps what it holds, and the converter removes a
    // file it failed. The writers above synced the file themselves.
    if (m_file.IsOpen() && FAILED(m_file.CommitSynced()) && error == kAudioFileOk)
        error = kAudioFileWriteFailed;
    return error;
}

} // namespace audiofile
