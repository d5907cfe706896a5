/*
 * Converts audio frames through one libswresample context that is built on the first frame and
 * rebuilt when the input changes. Convert empties m_out, lets Follow match the context to the
 * frame, and has Take append the result. The caller's span points into m_out, which is why the
 * next call invalidates it.
 */
#include "platform/ffmpeg/FrameResampler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace ffmpeg {

FrameResampler::FrameResampler(int rate, int channels) : m_rate(rate), m_channels(channels) {}

FrameResampler::~FrameResampler()
{
    swr_free(&m_convert);
    av_channel_layout_uninit(&m_inLayout);
}

bool FrameResampler::Convert(const AVFrame* frame, std::span<const int16_t>* samples)
{
    m_out.clear();
    const bool converted = frame ? Follow(*frame) && Take(const_cast<const uint8_t**>(frame->extended_data),
                                                          frame->nb_samples)
                                 : !m_convert || Take(nullptr, 0);
    *samples = m_out;
    return converted;
}

// Sets the resampler up for the frame's input where it is not already.
bool FrameResampler::Follow(const AVFrame& frame)
{
    if (m_convert && frame.format == m_inFormat && frame.sample_rate == m_inRate &&
        av_channel_layout_compare(&frame.ch_layout, &m_inLayout) == 0)
        return true;
    // The old context is drained before it is freed, so its last samples come ahead of the new
    // frame's in m_out.
    if (frame.sample_rate < kLowestRate || (m_convert && !Take(nullptr, 0)))
        return false;
    swr_free(&m_convert);
    av_channel_layout_uninit(&m_inLayout);
    // From here a failure leaves no context, and the next frame tries the setup again.
    m_inFormat = -1;
    AVChannelLayout in{}, out{};
    // A layout that gives only a channel count is replaced by the default one for that count.
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame.ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &frame.ch_layout) < 0)
        return false;
    av_channel_layout_default(&out, m_channels);
    const int made = swr_alloc_set_opts2(&m_convert, &out, AV_SAMPLE_FMT_S16, m_rate, &in,
                                         AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    // Remembers the frame's own layout, not the default put in its place, because the next frame
    // is compared with it.
    if (made < 0 || swr_init(m_convert) < 0 || av_channel_layout_copy(&m_inLayout, &frame.ch_layout) < 0) {
        swr_free(&m_convert);
        return false;
    }
    m_inFormat = frame.format;
    m_inRate = frame.sample_rate;
    return true;
}

// Appends the converted input (null: what the resampler holds) to the output.
bool FrameResampler::Take(const uint8_t** in, int frames)
{
    // An upper bound per channel, including what is held back.
    const int room = swr_get_out_samples(m_convert, frames);
    if (room <= 0)
        return room == 0;
    const std::size_t at = m_out.size();
    m_out.resize(at + std::size_t(room) * std::size_t(m_channels));
    auto* dest = reinterpret_cast<uint8_t*>(m_out.data() + at);
    const int made = swr_convert(m_convert, &dest, room, in, frames);
    // Cut to what was made: for stereo, room for 1000 and 940 made keeps 1880 values.
    m_out.resize(at + std::size_t(std::max(made, 0)) * std::size_t(m_channels));
    return made >= 0;
}

} // namespace ffmpeg
