#include "platform/discdevice/AudioDecoder.h"

#include "platform/com/LazyModule.h"

namespace {

com::LazyModule& Module()
{
    static com::LazyModule module(AudioDecoder::kModule);
    return module;
}

// The entry of the decoder's module; null (with the reason) when missing.
template <class Function>
Function Entry(const char* name, std::string& error)
{
    auto entry = Module().EntryAs<Function>(name);
    if (!entry)
        error = Module().Error();
    return entry;
}

} // namespace

bool AudioDecoder::EstimateSize(const std::string& path, uint64_t& bytes, std::string& error)
{
    auto estimate = Entry<EstimateSizeFunction>("EstimateAudioSize", error);
    return estimate && estimate(path, bytes, error);
}

bool AudioDecoder::Decode(const std::string& path, const Sink& sink, std::string& error)
{
    auto decode = Entry<DecodeFunction>("DecodeAudio", error);
    return decode && decode(path, sink, error);
}

AudioTags AudioDecoder::ReadTags(const std::string& path)
{
    AudioTags tags;
    std::string error;
    if (auto read = Entry<ReadTagsFunction>("ReadAudioTags", error))
        read(path, tags);
    return tags;
}
