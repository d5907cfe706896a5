#include "platform/discdevice/AudioDecoder.h"

#include "platform/com/LazyModule.h"
#include "platform/win/FileIo.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

bool AudioDecoder::Measure(const std::string& path, Measured& measured, std::string& error)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        error = std::string("cannot open audio file: ") + std::strerror(errno);
        return false;
    }
    measured.device = st.st_dev;
    measured.inode = st.st_ino;
    measured.length = st.st_size;
    return EstimateSize(path, measured.bytes, error);
}

bool AudioDecoder::Decode(const std::string& path, const Measured& measured, const Sink& sink, std::string& error)
{
    auto decode = Regular(path, error) ? Entry<DecodeFunction>("DecodeAudio", error) : nullptr;
    if (!decode || !decode(path, sink, error))
        return false;
    // FFmpeg ends a file that was cut as it ends a whole one.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || st.st_dev != measured.device || st.st_ino != measured.inode ||
        st.st_size < measured.length) {
        error = "the file shrank, went or was replaced while it was read";
        return false;
    }
    return true;
}

AudioTags AudioDecoder::ReadTags(const std::string& path)
{
    AudioTags tags;
    std::string error;
    if (auto read = Regular(path, error) ? Entry<ReadTagsFunction>("ReadAudioTags", error) : nullptr)
        read(path, tags);
    return tags;
}
