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

// Silent 16-bit samples, at the rate the frame claims.
std::unique_ptr<AVFrame, FrameFree> SilentFrame(int rate, int channels, int samples)
{
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = rate;
    frame->nb_samples = samples;
    av_channel_layout_default(&frame->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    av_samples_set_silence(frame->extended_data, 0, samples, channels, AV_SAMPLE_FMT_S16);
    return frame;
}

std::unique_ptr<AVFrame, FrameFree> StereoFrame(int rate, int samples)
{
    return SilentFrame(rate, 2, samples);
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

// A stream whose layout changes twice (44.1 kHz stereo, 22.05 kHz mono,
// 48 kHz stereo, as MP3 and MP2 frames come): at each change the resampler
// gives out what it holds before it is set up again, so every part comes
// out at its whole length in the output's rate, to a sample or two a change.
TEST(FrameResampler, EachPartOfAStreamWhoseLayoutChangesComesOutWhole)
{
    struct Part {
        int rate, channels, frameSamples;
    };
    const Part parts[] = {{44100, 2, 1152}, {22050, 1, 576}, {48000, 2, 1152}};
    const int framesEach = 20;
    for (const auto& [rate, channels] : {std::pair{44100, 2}, std::pair{48000, 1}, std::pair{8000, 2}}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels");
        ffmpeg::FrameResampler resampler(rate, channels);
        std::span<const int16_t> samples;
        std::size_t made = 0;
        double whole = 0;
        for (const Part& part : parts) {
            for (int i = 0; i < framesEach; ++i) {
                ASSERT_TRUE(resampler.Convert(SilentFrame(part.rate, part.channels, part.frameSamples).get(), &samples));
                made += samples.size();
            }
            whole += double(framesEach * part.frameSamples) * rate / part.rate;
        }
        ASSERT_TRUE(resampler.Convert(nullptr, &samples));
        made += samples.size();
        const int changes = 2;
        EXPECT_NEAR(double(made) / channels, whole, 2.0 * changes);
    }
}
