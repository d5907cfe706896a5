// Brings decoded audio frames to interleaved 16-bit samples of one rate
// and channel count. The output keeps the layout it was made with; where
// a frame's rate, channel layout or sample format differs from the last
// one's (a stream whose layout changes part-way), what the resampler still
// holds is given out and it is set up again for the new input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

struct AVFrame;
struct SwrContext;

namespace ffmpeg {

// No sound is sampled more slowly: a stream that claims less is damaged,
// and each second it holds would turn into hours of output.
constexpr int kLowestRate = 1000;

class FrameResampler {
public:
    FrameResampler(int rate, int channels);
    ~FrameResampler();
    FrameResampler(const FrameResampler&) = delete;
    FrameResampler& operator=(const FrameResampler&) = delete;

    // The frame's samples (null: what the resampler still holds), valid
    // until the next call; false when libswresample refuses the input or a
    // frame claims a rate under kLowestRate.
    bool Convert(const AVFrame* frame, std::span<const int16_t>* samples);

private:
    bool Follow(const AVFrame& frame);
    bool Take(const uint8_t** in, int frames);

    int m_rate;
    int m_channels;
    SwrContext* m_convert = nullptr;
    // The input the resampler is set up for.
    AVChannelLayout m_inLayout{};
    int m_inFormat = -1;
    int m_inRate = 0;
    std::vector<int16_t> m_out;
};

} // namespace ffmpeg
