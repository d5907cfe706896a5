// The entries of the WMA encoder's module (WmaEncoderModule.h).
#include "platform/filters/WmaEncoderModule.h"

#include <type_traits>

// C linkage keeps the names unmangled for the lookup by string; default visibility exports them
// even in a build that hides symbols.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class ModuleEncoder final : public WmaStreamEncoder {
public:
    long Open(audiofile::ByteSink& sink, const audiofile::FileFormat& format,
              const audiofile::NamedValues& tags) override
    {
        return m_encoder.Open(sink, format, tags);
    }
    long Write(const int16_t* samples, std::size_t count) override { return m_encoder.Write(samples, count); }
    long Drain() override { return m_encoder.Drain(); }
    long Close() override { return m_encoder.Close(); }

private:
    audiofile::AudioStreamEncoder m_encoder;
};

} // namespace

MODULE_EXPORT bool WmaCanEncode(const audiofile::FileFormat& format)
{
    // A lookup by name carries no type, so a signature that drifts from the header's is stopped
    // here at compile time.
    static_assert(std::is_same_v<decltype(&WmaCanEncode), wma::CanEncodeFunction>);
    return audiofile::AudioStreamEncoder::CanEncode(format);
}

MODULE_EXPORT WmaStreamEncoder* NewWmaEncoder()
{
    static_assert(std::is_same_v<decltype(&NewWmaEncoder), wma::NewEncoderFunction>);
    // The caller owns the object; wma::NewEncoder puts it into a unique_ptr, which deletes it
    // through the virtual destructor.
    return new ModuleEncoder;
}
