/*
 * Encodes 16-bit samples to MP3 with libmp3lame and writes each block through a FileSink. Samples
 * pass through an optional converter to the file's rate and channels, then through LAME into a
 * shared byte buffer, and from there to the sink. The leading bytes go in at opening, and their
 * length is kept because the close seeks back to that spot to write the info frame. A transfer
 * format, if it differs from the file's, has to be set before the samples in it are written.
 */
#include "platform/audiofile/LameMp3Writer.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/FFmpegAudioModule.h"
#include "platform/audiofile/FileSink.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

namespace audiofile {

namespace {

constexpr std::array<int, 9> kMpegRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr std::size_t kLameSlack = 7200; // what libmp3lame asks beyond 1.25 bytes a frame

std::atomic<bool> g_hidden{false};

// The encoder set up for the format, null when libmp3lame refuses it.
lame_t NewLame(const FileFormat& format)
{
    // Rates must match the table exactly: 44100 passes, 96000 does not. A hidden encoder looks the
    // same to callers as a refused format.
    if (g_hidden || std::find(kMpegRates.begin(), kMpegRates.end(), format.rate) == kMpegRates.end())
        return nullptr;
    lame_t lame = lame_init();
    if (!lame)
        return nullptr;
    lame_set_num_channels(lame, format.channels);
    lame_set_in_samplerate(lame, format.rate);
    // Set explicitly, since LAME may otherwise choose a lower output rate to suit the bit rate.
    lame_set_out_samplerate(lame, format.rate);
    lame_set_mode(lame, format.channels == 1 ? MONO : JOINT_STEREO);
    // LAME counts in kbit/s, so 128000 becomes 128; with 0 its own default stays.
    if (format.bitRate > 0)
        lame_set_brate(lame, int(format.bitRate / 1000));
    // Makes LAME put a placeholder frame at the start of its output, which WriteInfoFrame later
    // overwrites.
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}

} // namespace

void SetMp3EncoderHidden(bool hidden)
{
    g_hidden = hidden;
}

namespace {

class LameMp3Writer : public FileEncoder {
public:
    ~LameMp3Writer() override
    {
        if (m_lame)
            lame_close(m_lame);
    }

    long Open(const std::string& path, const FileFormat& format, const std::vector<unsigned char>& leading)
    {
        // Made before the file is opened, since opening empties it: a refused format leaves an
        // existing file untouched.
        m_lame = NewLame(format);
        if (!m_lame)
            return kAudioFileNoCodec;
        m_format = format;
        m_inChannels = format.channels;
        m_file = std::make_unique<FileSink>(path);
        if (!m_file->IsOpen())
            return kAudioFileCannotOpen;
        // The first MP3 frame starts right after the leading bytes; with a tag of 1000 bytes the
        // info frame goes to offset 1000.
        m_infoAt = int64_t(leading.size());
        return m_file->Put(leading.data(), leading.size()) ? kAudioFileOk : kAudioFileWriteFailed;
    }

    long SetTransferFormat(int rate, int channels) override
    {
        if (rate <= 0 || channels < 1 || channels > 8)
            return kAudioFileBadArgument;
        // Dropped first, so that a return to the file's own format leaves no converter and Write
        // encodes directly.
        m_convert.reset();
        if (rate != m_format.rate || channels != m_format.channels) {
            m_convert = ffmpeg::NewConverter({SampleType::S16, false, channels, 0, rate},
                                             {SampleType::S16, false, m_format.channels, 0, m_format.rate});
            if (!m_convert)
                return kAudioFileBadArgument;
        }
        m_inChannels = channels;
        return kAudioFileOk;
    }

    long Write(const int16_t* samples, std::size_t count) override
    {
        // The count covers all channels together: 2304 samples in stereo are 1152 frames. A
        // remainder short of a whole frame is not encoded.
        const int frames = int(count / std::size_t(m_inChannels));
        if (!m_convert)
            return Encode(samples, frames);
        const auto* in = reinterpret_cast<const uint8_t*>(samples);
        return Converted(frames ? &in : nullptr, frames);
    }

    long Close() override
    {
        // The order matters: the converter's held samples must reach LAME before its flush, and
        // the info frame needs the totals that are final only after the flush. An error skips the
        // later writes, but the file is still closed and the first error is returned.
        long error = m_convert ? Converted(nullptr, 0) : kAudioFileOk;
        m_buffer.resize(kLameSlack);
        const int made = lame_encode_flush(m_lame, m_buffer.data(), int(m_buffer.size()));
        if (!error)
            error = Put(made);
        if (!error)
            error = WriteInfoFrame();
        if (!m_file->Close() && !error)
            error = kAudioFileWriteFailed;
        return error;
    }

private:
    long Converted(const uint8_t** in, int frames)
    {
        // Null input with 0 frames drains what the resampler still holds; Close uses this.
        const int room = m_convert->Room(frames);
        if (room <= 0)
            return kAudioFileOk;
        m_converted.resize(std::size_t(room) * std::size_t(m_format.channels));
        auto* out = reinterpret_cast<uint8_t*>(m_converted.data());
        const int made = m_convert->Convert(&out, room, in, frames);
        return made < 0 ? kAudioFileWriteFailed : Encode(m_converted.data(), made);
    }

    long Encode(const int16_t* pcm, int frames)
    {
        if (frames <= 0)
            return kAudioFileOk;
        // For 1152 frames this gives 1440 + 7200 = 8640 bytes, LAME's worst case for one call.
        m_buffer.resize(std::size_t(frames) * 5 / 4 + kLameSlack);
        auto* samples = const_cast<short*>(pcm);
        // The interleaved call reads samples in pairs, so mono goes through the other one, with
        // the same data passed for both sides.
        const int made = m_format.channels == 1
                             ? lame_encode_buffer(m_lame, samples, samples, frames, m_buffer.data(), int(m_buffer.size()))
                             : lame_encode_buffer_interleaved(m_lame, samples, frames, m_buffer.data(),
                                                              int(m_buffer.size()));
        return Put(made);
    }

    long Put(int made)
    {
        // LAME reports its errors as negative counts; 0 is normal while it is still gathering a
        // whole frame.
        if (made < 0)
            return kAudioFileWriteFailed;
        return m_file->Put(m_buffer.data(), std::size_t(made)) ? kAudioFileOk : kAudioFileWriteFailed;
    }

    // LAME's info frame over the first frame, which it kept for it.
    long WriteInfoFrame()
    {
        m_buffer.resize(kLameSlack);
        const std::size_t made = lame_get_lametag_frame(m_lame, m_buffer.data(), m_buffer.size());
        // 0 means there is no info frame, and a size above the buffer's means nothing was copied.
        // Either way the audio already written stands and the close goes on.
        if (made == 0 || made > m_buffer.size())
            return kAudioFileOk;
        // Replaces the placeholder in place, so the file keeps its length. The position is then no
        // longer at the end, so no audio may be written after this.
        return m_file->Seek(m_infoAt, SEEK_SET) == m_infoAt && m_file->Put(m_buffer.data(), made)
                   ? kAudioFileOk
                   : kAudioFileWriteFailed;
    }

    lame_t m_lame = nullptr;
    FileFormat m_format;
    std::unique_ptr<FileSink> m_file;
    int64_t m_infoAt = 0;
    int m_inChannels = 2;
    std::unique_ptr<SampleConverter> m_convert; // null in the file's own format
    std::vector<int16_t> m_converted;
    std::vector<unsigned char> m_buffer;
};

} // namespace

bool CanEncodeMp3(const FileFormat& format)
{
    // A trial run: the encoder is set up with the same checks as for a real file and closed at
    // once, with no file touched.
    lame_t lame = NewLame(format);
    if (lame)
        lame_close(lame);
    return lame != nullptr;
}

std::unique_ptr<FileEncoder> OpenMp3File(const std::string& path, const FileFormat& format,
                                         const std::vector<unsigned char>& leading, long* error)
{
    auto writer = std::make_unique<LameMp3Writer>();
    *error = writer->Open(path, format, leading);
    if (*error)
        writer.reset();
    return writer;
}

} // namespace audiofile
