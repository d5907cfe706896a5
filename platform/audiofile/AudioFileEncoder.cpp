/*
 * Turns a file format, tags and 16-bit samples into one audio file. Create checks the format,
 * opens the result file and gives its path to the encoder that suits the container;
 * SetTransferFormat and Write then go straight to that encoder. Close finishes the encoder before
 * the result file takes its name, while Discard drops both. The encoder writes into the path that
 * the result file owns, so it is always let go first.
 */
#include "platform/audiofile/AudioFileEncoder.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/FFmpegAudioModule.h"
#include "platform/audiofile/LameMp3Writer.h"
#include "platform/audiofile/OggVorbisWriter.h"

namespace audiofile {

namespace {

// The container as a recording's note names it.
const char* ContainerName(Container container)
{
    switch (container) {
    case Container::Mp3: return "mp3";
    case Container::Ogg: return "ogg";
    case Container::Wav: return "wav";
    case Container::Mp2: return "mp2";
    case Container::Wma: return "wma";
    }
    return "";
}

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
        return CanEncodeOggVorbis(format);
    if (format.container == Container::Mp3)
        return CanEncodeMp3(format);
    return ffmpeg::CanEncode(format);
}

long AudioFileEncoder::Create(const std::string& target, const FileFormat& format, const AudioTags& tags,
                              bool recording)
{
    // Refused before the result file is opened, so a rate of 0 or three channels creates nothing
    // on the disk.
    if (!ValidFormat(format))
        return kAudioFileNoCodec;
    const HRESULT opened =
        recording ? m_file.OpenRecording(target, ContainerName(format.container), "(%d)", 1) : m_file.Open(target);
    if (FAILED(opened))
        return kAudioFileCannotOpen;
    const long error = CreateAt(m_file.Path(), format, tags);
    // The result file must go when no encoder opened on it, or a later Close would still find it
    // open and commit it under the target name.
    if (error != kAudioFileOk)
        m_file.Discard();
    return error;
}

// The encoder of the format, opened on the file.
long AudioFileEncoder::CreateAt(const std::string& path, const FileFormat& format, const AudioTags& tags)
{
    long error = kAudioFileOk;
    switch (format.container) {
    case Container::Ogg: m_encoder = OpenOggVorbisFile(path, format, VorbisComments(tags), &error); break;
    case Container::Mp3: m_encoder = OpenMp3File(path, format, Id3v2Tag(tags), &error); break;
    // The ID3v2 tag goes in as leading bytes and the named values stay empty; WAV and WMA below do
    // the reverse.
    case Container::Mp2: m_encoder = ffmpeg::CreateFile(path, format, {}, Id3v2Tag(tags), &error); break;
    case Container::Wav: m_encoder = ffmpeg::CreateFile(path, format, RiffInfoMetadata(tags), {}, &error); break;
    case Container::Wma: m_encoder = ffmpeg::CreateFile(path, format, AsfMetadata(tags), {}, &error); break;
    }
    // The encoder pointer decides, not the code: null with error -1 gives -1, and null with error
    // 0 gives -17, no codec.
    return m_encoder ? kAudioFileOk : error ? error : kAudioFileNoCodec;
}

long AudioFileEncoder::SetTransferFormat(int rate, int channels)
{
    return m_encoder ? m_encoder->SetTransferFormat(rate, channels) : kAudioFileNotOpen;
}

long AudioFileEncoder::Write(const int16_t* samples, std::size_t count)
{
    return m_encoder ? m_encoder->Write(samples, count) : kAudioFileNotOpen;
}

bool AudioFileEncoder::Discard()
{
    // Asked first, because the answer is about the state before the file is discarded.
    const bool writing = m_file.IsOpen();
    m_encoder.reset();
    m_file.Discard();
    return writing;
}

long AudioFileEncoder::Close()
{
    long error = kAudioFileOk;
    if (m_encoder) {
        error = m_encoder->Close();
        m_encoder.reset();
    }
    // What was written takes the name also when the close failed (a full
    // disk): a recording keeps what it holds, and the converter removes a
    // file it failed. The writers above synced the file themselves.
    if (m_file.IsOpen() && FAILED(m_file.CommitSynced()) && error == kAudioFileOk)
        error = kAudioFileWriteFailed;
    // The encoder's error wins over a failed commit; with nothing open both steps are skipped and
    // the result is 0.
    return error;
}

} // namespace audiofile
