#include "platform/audiocontrols/PcmConverter.h"

#include "platform/audiocontrols/AudioEditorFiles.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <memory>

namespace {

AVChannelLayout Layout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

struct SwrFree {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};

} // namespace

std::vector<int16_t> ConvertPcm(const std::vector<int16_t>& samples, int rate, int channels, int toRate,
                                int toChannels)
{
    if (rate == toRate && channels == toChannels)
        return samples;
    SwrContext* made = nullptr;
    AVChannelLayout in = Layout(channels);
    AVChannelLayout out = Layout(toChannels);
    if (swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_S16, toRate, &in, AV_SAMPLE_FMT_S16, rate, 0, nullptr) < 0)
        throw audioeditor::FileError(audioeditor::kErrorNoCodec, "no sample converter");
    std::unique_ptr<SwrContext, SwrFree> swr(made);
    if (swr_init(swr.get()) < 0)
        throw audioeditor::FileError(audioeditor::kErrorNoCodec, "no sample converter for the format");
    const int frames = int(samples.size() / std::size_t(channels));
    const int room = int(swr_get_out_samples(swr.get(), frames)) + 64;
    std::vector<int16_t> converted(std::size_t(room) * std::size_t(toChannels));
    auto* outData = reinterpret_cast<uint8_t*>(converted.data());
    const auto* inData = reinterpret_cast<const uint8_t*>(samples.data());
    int done = swr_convert(swr.get(), &outData, room, &inData, frames);
    if (done < 0)
        throw audioeditor::FileError(audioeditor::kErrorBadData, "samples could not be converted");
    uint8_t* tail = outData + std::size_t(done) * std::size_t(toChannels) * 2;
    const int flushed = swr_convert(swr.get(), &tail, room - done, nullptr, 0);
    converted.resize(std::size_t(done + std::max(flushed, 0)) * std::size_t(toChannels));
    return converted;
}
