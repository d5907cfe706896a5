#include "platform/discdevice/AudioDecoder.h"

#include "platform/com/LazyModule.h"
#include "platform/win/FileIo.h"

#include <cerrno>
#include <cstring>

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

// FFmpeg opens the file by its name and would wait on a FIFO for ever:
// only a regular file goes to it.
bool Regular(const std::string& path, std::string& error)
{
    if (IsReadableRegularFile(path))
        return true;
    error = errno == EINVAL ? "not a regular file" : std::string("cannot open audio file: ") + std::strerror(errno);
    return false;
}

} // namespace

bool AudioDecoder::EstimateSize(const std::string& path, uint64_t& bytes, std::string& error)
{
    auto estimate = Regular(path, error) ? Entry<EstimateSizeFunction>("EstimateAudioSize", error) : nullptr;
    return estimate && estimate(path, bytes, error);
}

bool AudioDecoder::Decode(const std::string& path, const Sink& sink, std::string& error)
{
    auto decode = Regular(path, error) ? Entry<DecodeFunction>("DecodeAudio", error) : nullptr;
    return decode && decode(path, sink, error);
}

AudioTags AudioDecoder::ReadTags(const std::string& path)
{
    AudioTags tags;
    std::string error;
    if (auto read = Regular(path, error) ? Entry<ReadTagsFunction>("ReadAudioTags", error) : nullptr)
        read(path, tags);
    return tags;
}
