/*
 * Converts audio between two sample layouts (type, planar or packed, channels, rate) with one
 * libswresample context. Open must succeed before the other calls, and the factory hands out a
 * converter only then. The context can hold samples back between calls, so output buffers are
 * sized with Room before each Convert.
 */
#include "platform/audiofile/FFmpegSampleConverter.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace audiofile {

namespace {

AVSampleFormat FormatOf(const SampleLayout& layout)
{
    static constexpr AVSampleFormat kPacked[] = {AV_SAMPLE_FMT_U8, AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S32,
                                                 AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_DBL};
    // Indexed by the enum's value, so the table must keep the order of SampleType.
    const AVSampleFormat packed = kPacked[int(layout.type)];
    return layout.planar ? av_get_planar_sample_fmt(packed) : packed;
}

// The channel layout as libavformat gives it for a file of that mask.
AVChannelLayout ChannelsOf(const SampleLayout& layout)
{
    AVChannelLayout channels{};
    if (layout.mask == kUnorderedChannels) {
        channels.order = AV_CHANNEL_ORDER_UNSPEC;
        channels.nb_channels = layout.channels;
    } else if (layout.mask == 0 || av_channel_layout_from_mask(&channels, layout.mask) < 0) {
        // Reached for a mask of 0 or one that FFmpeg refuses: the count alone picks the layout, so
        // 2 channels become stereo.
        av_channel_layout_default(&channels, layout.channels);
    }
    return channels;
}

class FFmpegSampleConverter : public SampleConverter {
public:
    ~FFmpegSampleConverter() override { swr_free(&m_convert); }

    bool Open(const SampleLayout& in, const SampleLayout& out)
    {
        AVChannelLayout from = ChannelsOf(in), to = ChannelsOf(out);
        const int made =
            swr_alloc_set_opts2(&m_convert, &to, FormatOf(out), out.rate, &from, FormatOf(in), in.rate, 0, nullptr);
        // The context has its own copies by now, so both are released whether or not it was made.
        av_channel_layout_uninit(&from);
        av_channel_layout_uninit(&to);
        return made >= 0 && swr_init(m_convert) >= 0;
    }

    // An upper bound that also counts samples still held in the context, not just these frames.
    int Room(int frames) override { return swr_get_out_samples(m_convert, frames); }

    int Convert(uint8_t* const* out, int room, const uint8_t* const* in, int frames) override
    {
        return swr_convert(m_convert, const_cast<uint8_t**>(out), room, const_cast<const uint8_t**>(in), frames);
    }

private:
    SwrContext* m_convert = nullptr;
};

} // namespace

std::unique_ptr<SampleConverter> NewFFmpegConverter(const SampleLayout& in, const SampleLayout& out)
{
    auto converter = std::make_unique<FFmpegSampleConverter>();
    if (!converter->Open(in, out))
        converter.reset();
    return converter;
}

} // namespace audiofile
