/*
 * Converts interleaved 16-bit samples with libswresample, block by block or as a source wrapped
 * round another one. A wrapped source owns a Conversion, whose Read pulls blocks from the inner
 * source through Convert until the request can be met, and keeps the surplus for the next read. An
 * empty block marks the end and brings out the converter's tail.
 */
#include "platform/audiocontrols/PcmConverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

AVChannelLayout Layout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

// What a converted source keeps between reads.
struct Conversion {
    Conversion(const audioeditor::SampleSource& from, int rate, int channels, int toRate, int toChannels)
        : source(from), converter(rate, channels, toRate, toChannels)
    {
    }

    std::size_t Read(int16_t* to, std::size_t room)
    {
        // If a block converts to 4000 samples and 1000 are asked for, 1000 go out and 3000 wait,
        // so the next read may not touch the source at all.
        while (pending.size() - taken < room && !ended) {
            const std::size_t got = source.read(block.data(), block.size());
            // The empty read is still passed to Convert, which flushes the converter; the flag
            // then keeps the source from being read again.
            ended = got == 0;
            std::vector<int16_t> converted = converter.Convert(block.data(), got);
            // Used samples are erased only when more are fetched; until then a read just moves the
            // taken mark.
            pending.erase(pending.begin(), pending.begin() + long(taken));
            taken = 0;
            pending.insert(pending.end(), converted.begin(), converted.end());
        }
        const std::size_t count = std::min(room, pending.size() - taken);
        std::copy_n(pending.begin() + long(taken), count, to);
        taken += count;
        // Less than the room comes back only once the source has ended, and 0 when nothing is
        // left.
        return count;
    }

    audioeditor::SampleSource source;
    PcmConverter converter;
    std::vector<int16_t> block = std::vector<int16_t>(std::size_t(1) << 15);
    std::vector<int16_t> pending;
    std::size_t taken = 0;
    bool ended = false;
};

} // namespace

PcmConverter::PcmConverter(int rate, int channels, int toRate, int toChannels)
    : m_channels(channels), m_toChannels(toChannels)
{
    AVChannelLayout in = Layout(channels);
    AVChannelLayout out = Layout(toChannels);
    if (swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_S16, toRate, &in, AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0)
        throw audioeditor::FileError(audioeditor::kErrorNoCodec, "no sample converter");
    if (swr_init(m_swr) < 0) {
        // The destructor does not run when the constructor throws, so the converter is freed here.
        swr_free(&m_swr);
        throw audioeditor::FileError(audioeditor::kErrorNoCodec, "no sample converter for the format");
    }
}

PcmConverter::~PcmConverter()
{
    swr_free(&m_swr);
}

std::vector<int16_t> PcmConverter::Convert(const int16_t* samples, std::size_t count)
{
    // The count covers all channels: 200 stereo samples are 100 frames.
    const int frames = int(count / std::size_t(m_channels));
    // An upper bound that includes what the converter holds back; the vector is cut to the real
    // count afterwards.
    const int room = int(swr_get_out_samples(m_swr, frames)) + 64;
    std::vector<int16_t> converted(std::size_t(room) * std::size_t(m_toChannels));
    auto* outData = reinterpret_cast<uint8_t*>(converted.data());
    const auto* inData = reinterpret_cast<const uint8_t*>(samples);
    // A null input asks libswresample for its remaining samples.
    const int done = swr_convert(m_swr, &outData, room, frames ? &inData : nullptr, frames);
    if (done < 0)
        throw audioeditor::FileError(audioeditor::kErrorBadData, "samples could not be converted");
    converted.resize(std::size_t(done) * std::size_t(m_toChannels));
    return converted;
}

audioeditor::SampleSource PcmConverter::Converted(const audioeditor::SampleSource& source, int rate, int channels,
                                                  int toRate, int toChannels)
{
    if (rate == toRate && channels == toChannels)
        return source;
    auto conversion = std::make_shared<Conversion>(source, rate, channels, toRate, toChannels);
    // 88200 stereo samples at 44100 Hz become 8000 in mono at 8000 Hz. It is computed, not
    // counted, so the samples really delivered may differ slightly.
    const auto total = std::size_t(double(source.total) * toRate / rate * toChannels / channels);
    // Copies of this function share one Conversion and therefore one reading position.
    return {total, [conversion](int16_t* to, std::size_t room) { return conversion->Read(to, room); }};
}
