// A stereo test sound with a tone of its own in each channel (440 Hz left,
// 1000 Hz right), and the check that decoded samples keep them apart and
// in order: swapped or mixed channels show.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

constexpr double kChannelTones[2] = {440.0, 1000.0};

// The frames from `first` on of the sound, interleaved.
inline std::vector<int16_t> ChannelTonesSamples(int rate, long first, long frames)
{
    std::vector<int16_t> samples;
    for (long i = first; i < first + frames; ++i)
        for (double tone : kChannelTones)
            samples.push_back(int16_t(std::lround(12000 * std::sin(2 * M_PI * tone * double(i) / rate))));
    return samples;
}

// The power of one frequency in one channel of interleaved samples (Goertzel).
inline double ChannelPower(const std::vector<int16_t>& samples, int channels, int channel, double frequency, int rate)
{
    const double k = 2 * std::cos(2 * M_PI * frequency / rate);
    double previous = 0, older = 0;
    for (std::size_t i = std::size_t(channel); i < samples.size(); i += std::size_t(channels)) {
        const double now = samples[i] / 32768.0 + k * previous - older;
        older = previous;
        previous = now;
    }
    const double frames = double(samples.size() / std::size_t(channels));
    return (previous * previous + older * older - k * previous * older) / (frames * frames);
}

// Each channel's own tone far above the other's.
inline void ExpectToneInEachChannel(const std::vector<int16_t>& samples, int rate)
{
    ASSERT_GT(samples.size(), std::size_t(rate));
    for (int channel = 0; channel < 2; ++channel) {
        const double own = ChannelPower(samples, 2, channel, kChannelTones[channel], rate);
        const double other = ChannelPower(samples, 2, channel, kChannelTones[1 - channel], rate);
        EXPECT_GT(own, 100 * other) << "channel " << channel;
        EXPECT_GT(own, 1e-3) << "channel " << channel << " holds its tone";
    }
}

// Interleaved 16-bit samples of raw little-endian PCM bytes.
inline std::vector<int16_t> PcmSamples(const std::string& bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}
