// The entries of the audio-file component's FFmpeg module (FFmpegAudioModule.h).
#include "platform/audiofile/AudioStreamEncoder.h"
#include "platform/audiofile/FFmpegAudioModule.h"
#include "platform/audiofile/FFmpegFileDecoder.h"
#include "platform/audiofile/FFmpegSampleConverter.h"

#include <type_traits>

// C linkage keeps each entry's name unmangled, so it can be looked up by its plain name; default
// visibility exports it even when the module is built with hidden symbols.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace audiofile;

// Puts AudioStreamEncoder behind the virtual FileEncoder interface, so the caller can drive it
// without knowing its type. Open is not part of that interface: NewAudioFileEncoder calls it
// before handing the object out.
class StreamFileEncoder final : public FileEncoder {
public:
    long Open(ByteSink& file, const FileFormat& format, const NamedValues& tags,
              const std::vector<unsigned char>& leading)
    {
        return m_encoder.Open(file, format, tags, leading);
    }
    long SetTransferFormat(int rate, int channels) override { return m_encoder.SetTransferFormat(rate, channels); }
    long Write(const int16_t* samples, std::size_t count) override { return m_encoder.Write(samples, count); }
    long Close() override { return m_encoder.Close(); }

private:
    AudioStreamEncoder m_encoder;
};

} // namespace

MODULE_EXPORT AudioFileDecoder* NewAudioFileDecoder(const std::string& path, bool onAllCores, long* error)
{
    // An unmangled name carries no types, so a changed parameter would go unnoticed at lookup;
    // this check stops the build instead. The other entries do the same.
    static_assert(std::is_same_v<decltype(&NewAudioFileDecoder), NewFileDecoderFunction>);
    return OpenWithFFmpeg(path, onAllCores, error).release();
}

MODULE_EXPORT FileEncoder* NewAudioFileEncoder(ByteSink& file, const FileFormat& format, const NamedValues& tags,
                                               const std::vector<unsigned char>& leading, long* error)
{
    static_assert(std::is_same_v<decltype(&NewAudioFileEncoder), NewFileEncoderFunction>);
    // Held by a unique_ptr until Open succeeds: on an error code the object is destroyed here and
    // the caller gets null, otherwise release passes ownership to the caller.
    auto encoder = std::make_unique<StreamFileEncoder>();
    *error = encoder->Open(file, format, tags, leading);
    return *error ? nullptr : encoder.release();
}

MODULE_EXPORT bool AudioFileCanEncode(const FileFormat& format)
{
    static_assert(std::is_same_v<decltype(&AudioFileCanEncode), CanEncodeFunction>);
    return AudioStreamEncoder::CanEncode(format);
}

MODULE_EXPORT SampleConverter* NewSampleConverter(const SampleLayout& in, const SampleLayout& out)
{
    static_assert(std::is_same_v<decltype(&NewSampleConverter), NewSampleConverterFunction>);
    // The caller owns the converter.
    return NewFFmpegConverter(in, out).release();
}
