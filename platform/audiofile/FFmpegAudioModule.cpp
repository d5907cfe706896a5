/*
 * Forwards opening, encoding, format checks and sample conversion to functions looked up by name
 * in one shared module object. Each call looks up its entry again, and an entry that isn't found
 * becomes a null or false answer, with kAudioFileNoCodec where an error code is returned. For
 * writing, the output file is owned here and lent to the module's encoder, so closing takes two
 * steps: the encoder first, then the sync.
 */
#include "platform/audiofile/FFmpegAudioModule.h"

#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/FileSink.h"
#include "platform/com/LazyModule.h"

namespace audiofile::ffmpeg {

namespace {

com::LazyModule& Module()
{
    static com::LazyModule module(kAudioFileFFmpegModule);
    return module;
}

// The module's encoder on a file of this side, which this side syncs: so
// a file counts as written only once it is on the disk.
class SyncedFileEncoder : public FileEncoder {
public:
    explicit SyncedFileEncoder(const std::string& path) : m_file(path) {}
    long Open(const FileFormat& format, const NamedValues& tags, const std::vector<unsigned char>& leading)
    {
        auto create = Module().EntryAs<NewFileEncoderFunction>("NewAudioFileEncoder");
        if (!m_file.IsOpen())
            return kAudioFileCannotOpen;
        // Stands when the entry is missing; otherwise the module's function sets the code when it
        // fails.
        long error = kAudioFileNoCodec;
        m_encoder.reset(create ? create(m_file, format, tags, leading, &error) : nullptr);
        return m_encoder ? kAudioFileOk : error;
    }
    long SetTransferFormat(int rate, int channels) override { return m_encoder->SetTransferFormat(rate, channels); }
    long Write(const int16_t* samples, std::size_t count) override { return m_encoder->Write(samples, count); }
    long Close() override
    {
        // The encoder closes first because its last bytes go through the sink. The sink is closed
        // even after an encoder error, and that earlier error is the one returned.
        const long error = m_encoder->Close();
        return !m_file.Close() && !error ? kAudioFileWriteFailed : error;
    }

private:
    // Declared before the encoder so that it is destroyed after it: the encoder was made on a
    // reference to this sink.
    FileSink m_file;
    std::unique_ptr<FileEncoder> m_encoder;
};

} // namespace

std::unique_ptr<AudioFileDecoder> OpenFile(const std::string& path, bool onAllCores, long* error)
{
    auto open = Module().EntryAs<NewFileDecoderFunction>("NewAudioFileDecoder");
    *error = kAudioFileNoCodec;
    return std::unique_ptr<AudioFileDecoder>(open ? open(path, onAllCores, error) : nullptr);
}

std::unique_ptr<FileEncoder> CreateFile(const std::string& path, const FileFormat& format, const NamedValues& tags,
                                        const std::vector<unsigned char>& leading, long* error)
{
    auto encoder = std::make_unique<SyncedFileEncoder>(path);
    *error = encoder->Open(format, tags, leading);
    if (*error)
        encoder.reset();
    return encoder;
}

bool CanEncode(const FileFormat& format)
{
    auto canEncode = Module().EntryAs<CanEncodeFunction>("AudioFileCanEncode");
    return canEncode && canEncode(format);
}

std::unique_ptr<SampleConverter> NewConverter(const SampleLayout& in, const SampleLayout& out)
{
    auto make = Module().EntryAs<NewSampleConverterFunction>("NewSampleConverter");
    return std::unique_ptr<SampleConverter>(make ? make(in, out) : nullptr);
}

} // namespace audiofile::ffmpeg
