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

class FrameResampler {
public:
    FrameResampler(int rate, int channels);
    ~FrameResampler();
    FrameResampler(const FrameResampler&) = delete;
    FrameResampler& operator=(const FrameResampler&) = delete;

    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // The frame's samples (null: what the resampler still holds), valid
    // until the next call; false when libswresample refuses the input.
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
