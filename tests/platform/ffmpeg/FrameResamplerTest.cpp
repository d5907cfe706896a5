// The resampler every FFmpeg decoder shares, fed frames made here.
#include "platform/ffmpeg/FrameResampler.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <memory>

namespace {

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Silent 16-bit stereo samples, at the rate the frame claims.
std::unique_ptr<AVFrame, FrameFree> StereoFrame(int rate, int samples)
{
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, 2);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    av_samples_set_silence(frame->extended_data, 0, samples, 2, AV_SAMPLE_FMT_S16);
    return frame;
}

} // namespace

// A stream that turns to a rate no sound has part-way is damaged: its
// frames are refused rather than stretched into hours of samples.
TEST(FrameResampler, AFrameClaimingARateNoSoundHasIsRefused)
{
    ffmpeg::FrameResampler resampler(44100, 2);
    std::span<const int16_t> samples;
    ASSERT_TRUE(resampler.Convert(StereoFrame(44100, 1024).get(), &samples));
    EXPECT_FALSE(resampler.Convert(StereoFrame(1, 1024).get(), &samples));
    EXPECT_TRUE(samples.empty());
    EXPECT_TRUE(resampler.Convert(StereoFrame(ffmpeg::kLowestRate, 1000).get(), &samples));
}
