#include "platform/audiofile/AudioFileReader.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/FFmpegAudioModule.h"
#include "platform/audiofile/WavFileDecoder.h"

#include "platform/win/FileIo.h"

namespace audiofile {

namespace {

constexpr int kLowestRate = 1000;

} // namespace

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

// A WAV file of plain samples is read straight; every other file through
// the FFmpeg module. A rate below any sound's is a damaged header: its
// samples would convert to hours for every second they hold.
long AudioFileReader::Open(const std::string& path, bool onAllCores)
{
    m_decoder.reset();
    if (!IsReadableRegularFile(path))
        return kAudioFileCannotOpen;
    long error = kAudioFileOk;
    m_decoder = WavFileDecoder::Open(path);
    if (!m_decoder)
        m_decoder = ffmpeg::OpenFile(path, onAllCores, &error);
    if (m_decoder && m_decoder->FileRate() < kLowestRate) {
        m_decoder.reset();
        return kAudioFileDamaged;
    }
    return error;
}

void AudioFileReader::Close()
{
    m_decoder.reset();
}

int AudioFileReader::Rate() const
{
    return m_decoder ? m_decoder->FileRate() : 0;
}

int AudioFileReader::Channels() const
{
    return m_decoder ? m_decoder->FileChannels() : 0;
}

int64_t AudioFileReader::Frames() const
{
    return m_decoder ? m_decoder->Frames() : 0;
}

std::string AudioFileReader::FormatName() const
{
    return m_decoder ? m_decoder->FormatName() : std::string();
}

const AudioTags& AudioFileReader::Tags() const
{
    static const AudioTags kNone;
    return m_decoder ? m_decoder->Tags() : kNone;
}

long AudioFileReader::SetTransferFormat(int rate, int channels)
{
    return m_decoder ? m_decoder->SetTransferFormat(rate, channels) : kAudioFileNotOpen;
}

long AudioFileReader::Read(std::size_t count, std::span<const int16_t>* out)
{
    return m_decoder ? m_decoder->Read(count, out) : kAudioFileNotOpen;
}

} // namespace audiofile
