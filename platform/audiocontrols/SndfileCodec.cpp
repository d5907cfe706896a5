/*
 * Moves 16-bit samples between headerless files and callbacks, in blocks of up to 8192 frames,
 * reporting a percentage after each block. VoxFormat and RawFormat build the description that
 * OpenSndfile passes to libsndfile, which cannot find it in the file. Failures to open or write
 * become FileError, and the owning handle closes the file on every way out.
 */
#include "platform/audiocontrols/SndfileCodec.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>

namespace audioeditor {

namespace {

constexpr sf_count_t kBlockFrames = 8192;

struct SndfileClose {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileClose>;

Sndfile OpenSndfile(const std::string& path, int mode, const HeaderlessFormat& format)
{
    SF_INFO info{};
    info.format = format.sndfileFormat;
    info.samplerate = format.rate;
    info.channels = format.channels;
    Sndfile file(sf_open(path.c_str(), mode, &info));
    // No handle exists after a failed open, so the error text is asked for with null.
    if (!file)
        throw FileError(kErrorCannotOpen, path + ": " + sf_strerror(nullptr));
    return file;
}

int Percent(sf_count_t done, sf_count_t total)
{
    // 8192 of 20000 frames give 40. A total of 0, or the -1 of a failed seek, gives 100 instead of
    // a division by zero.
    return total > 0 ? int(std::min<sf_count_t>(100, done * 100 / total)) : 100;
}

} // namespace

HeaderlessFormat VoxFormat()
{
    return {SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 8000, 1, "Dialogic ADPCM, 8000 Hz, mono"};
}

HeaderlessFormat RawFormat(const PcmFormat& pcm)
{
    // 8-bit raw samples are unsigned; any other depth is treated as 16-bit.
    const int subtype = pcm.bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16;
    return {SF_FORMAT_RAW | subtype, pcm.rate, pcm.channels, "PCM"};
}

AudioContent ReadSndfile(const std::string& path, const HeaderlessFormat& format, const Progress& progress,
                         const SampleSink& sink)
{
    Sndfile file = OpenSndfile(path, SFM_READ, format);
    // The seek returns the position in frames, which at the end is the length; the next line goes
    // back for reading.
    const sf_count_t total = sf_seek(file.get(), 0, SEEK_END);
    sf_seek(file.get(), 0, SEEK_SET);
    AudioContent content{format.rate, format.channels, format.name, {}};
    std::vector<int16_t> block(std::size_t(kBlockFrames * format.channels));
    sf_count_t frames = 0;
    while (sf_count_t got = sf_readf_short(file.get(), block.data(), kBlockFrames)) {
        // The library counts frames and the sink counts samples: 8192 stereo frames are passed on
        // as 16384.
        sink(block.data(), std::size_t(got * format.channels));
        frames += got;
        progress(Percent(frames, total));
    }
    if (!frames)
        throw FileError(kErrorBadData, path + ": no samples");
    return content;
}

void WriteSndfile(const std::string& path, const HeaderlessFormat& format, const SampleSource& source,
                  const Progress& progress)
{
    Sndfile file = OpenSndfile(path, SFM_WRITE, format);
    const auto total = sf_count_t(source.total) / format.channels;
    std::vector<int16_t> block(std::size_t(kBlockFrames * format.channels));
    sf_count_t done = 0;
    while (const std::size_t got = source.read(block.data(), block.size())) {
        // The source has to deliver whole frames, as a remainder of this division would not be
        // written.
        const auto count = sf_count_t(got) / format.channels;
        if (sf_writef_short(file.get(), block.data(), count) != count)
            throw FileError(kErrorWriteFailed, path + ": " + sf_strerror(file.get()));
        done += count;
        progress(Percent(done, total));
    }
}

} // namespace audioeditor
