/*
 * Feeds 16-bit PCM to an encoder whose output returns through Sink into this writer's own file.
 * Begin creates the encoder and the sink, Write needs both, EndOfStream drains the encoder unless
 * more is to follow, and Complete closes it and drops both.
 */
#include "platform/filters/WmaFileWriter.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/filters/WmaEncoderModule.h"
#include "platform/win/WinErrors.h"

namespace {

audiofile::FileFormat WmaFormat(LONG sampleRate, LONG channels, LONG bitRate)
{
    audiofile::FileFormat format;
    format.container = audiofile::Container::Wma;
    format.rate = int(sampleRate);
    format.channels = int(channels);
    format.bitRate = bitRate;
    return format;
}

// Folds each encoder error into one write fault; Begin picks out the missing codec before calling
// this.
HRESULT WriteResult(long error)
{
    return error == kAudioFileOk ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

} // namespace

// The writer's file as the muxer's.
class WmaFileWriter::Sink : public audiofile::ByteSink {
public:
    explicit Sink(WmaFileWriter& file) : m_file(file) {}
    bool Put(const uint8_t* data, std::size_t size) override { return SUCCEEDED(m_file.Put(data, size)); }
    int64_t Seek(int64_t offset, int whence) override { return m_file.Seek(offset, whence); }
    int64_t Size() const override { return m_file.BytesWritten(); }

private:
    WmaFileWriter& m_file;
};

// Defined here because the unique_ptr members need the complete Sink and WmaStreamEncoder, which
// the header only declares.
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
    // Checked first, so a format outside these ranges is refused without asking the encoder
    // module.
    if (sampleRate <= 0 || channels < 1 || channels > 2 || bitRate <= 0)
        return false;
    return wma::CanEncode(WmaFormat(sampleRate, channels, bitRate));
}

HRESULT WmaFileWriter::Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags)
{
    const WAVEFORMATEX& wf = *WaveFormatOf(mt);
    audiofile::NamedValues metadata;
    // Renames two tags for the muxer, "year" to "date" and "tracknumber" to "track"; other names
    // pass unchanged.
    for (const auto& [name, value] : tags.All())
        metadata.emplace_back(name == "year" ? "date" : name == "tracknumber" ? "track" : name, value);
    m_encoder = wma::NewEncoder();
    if (!m_encoder)
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    // Must exist before Open, which receives it by reference, and must outlive the encoder.
    m_sink = std::make_unique<Sink>(*this);
    const long error = m_encoder->Open(*m_sink, WmaFormat(LONG(wf.nSamplesPerSec), wf.nChannels, m_bitRate), metadata);
    return error == kAudioFileNoCodec ? VFW_E_TYPE_NOT_ACCEPTED : WriteResult(error);
}

HRESULT WmaFileWriter::Write(const BYTE* data, std::size_t size, LONGLONG)
{
    // The count is of 16-bit values over all channels: 4096 bytes are 2048 values, or 1024 stereo
    // frames.
    return WriteResult(m_encoder->Write(reinterpret_cast<const int16_t*>(data), size / 2));
}

HRESULT WmaFileWriter::EndOfStream(bool continued)
{
    // When continued, the encoder keeps its pending input for the data that follows. A failed
    // drain returns before the base class ends the stream.
    HRESULT hr = continued ? S_OK : WriteResult(m_encoder->Drain());
    return FAILED(hr) ? hr : AudioFileWriter::EndOfStream(continued);
}

HRESULT WmaFileWriter::Complete()
{
    // Closing may still write through the sink, so the encoder is closed and released before the
    // sink goes.
    HRESULT hr = WriteResult(m_encoder->Close());
    m_encoder.reset();
    m_sink.reset();
    return hr;
}
