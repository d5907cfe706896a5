// The visualisation's frames from PCM of each layout: how many complete,
// their times, and the levels and waveform they carry.
#include "platform/filters/SoundPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Interleaved sample frames of the layout, channel c at value(c), as bytes.
std::vector<BYTE> Pcm(int channels, int bits, int frames, int (*value)(int channel, int frame))
{
    std::vector<BYTE> bytes;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            int v = value(c, f);
            if (bits == 8) {
                // An 8-bit sample keeps only the high byte, offset by 128: 12800 becomes 50 + 128
                // = 178, and silence becomes 128. A test value must therefore be a multiple of 256
                // to come back exactly.
                bytes.push_back(BYTE((v >> 8) + 128));
            } else {
                // 16-bit samples go out low byte first, as PCM in a WAV file has them.
                bytes.push_back(BYTE(v & 0xFF));
                bytes.push_back(BYTE((v >> 8) & 0xFF));
            }
        }
    return bytes;
}

TEST(SoundPicture, FramesCompleteAtTheirShareOfSamplesWithTheChannelsLevels)
{
    struct Case {
        const char* name;
        int channels, rate, bits, frames;
        int (*value)(int, int);
        std::size_t done;
        int peakLeft, peakRight;
    };
    // The counts follow from 25 pictures a second: 44100 / 25 = 1764 sample frames for each, 1920
    // at 48000 and 882 at 22050. The first case has 4410, so two complete and half of one stays
    // pending. The mono value -32768 has no positive 16-bit counterpart, so its peak is expected
    // at 32767.
    const Case cases[] = {
        {"CD stereo, 2.5 frames", 2, 44100, 16, 1764 * 5 / 2, [](int c, int f) { return c ? -8000 : (f % 2 ? 16000 : -16000); },
         2, 16000, 8000},
        {"mono shows on both bars", 1, 48000, 16, 1920, [](int, int) { return -32768; }, 1, 32767, 32767},
        {"8-bit is offset by 128", 2, 22050, 8, 882 * 3, [](int c, int) { return c ? 0 : 12800; }, 3, 12800, 0},
        {"a frame short of its samples waits", 2, 44100, 16, 1763, [](int, int) { return 1000; }, 0, 0, 0},
        {"six channels: the first two are shown", 6, 48000, 16, 1920, [](int c, int) { return c < 2 ? 100 * (c + 1) : 30000; },
         1, 100, 200},
    };
    for (const Case& c : cases) {
        CSoundPicture picture;
        picture.SetFormat(c.channels, c.rate, c.bits);
        picture.Restart(1200000);
        std::vector<BYTE> pcm = Pcm(c.channels, c.bits, c.frames, c.value);
        std::vector<SoundFrame> done;
        // In two pieces, the cut inside a sample frame: the rest waits for the next piece.
        std::size_t cut = pcm.size() / 3 + 1;
        // For CD stereo the cut falls at 17640 / 3 + 1 = 5881 bytes, one byte into a four-byte
        // sample frame. Both calls append to the same vector, so the count covers the two pieces
        // together.
        picture.Add(pcm.data(), long(cut), &done);
        picture.Add(pcm.data() + cut, long(pcm.size() - cut), &done);
        ASSERT_EQ(c.done, done.size()) << c.name;
        for (std::size_t i = 0; i < done.size(); ++i)
            EXPECT_EQ(1200000 + REFERENCE_TIME(i) * visualization::kFrameTime, done[i].start) << c.name;
        // The case that completes nothing has no first frame whose peaks could be read.
        if (done.empty())
            continue;
        EXPECT_EQ(c.peakLeft, done[0].peak[0]) << c.name;
        EXPECT_EQ(c.peakRight, done[0].peak[1]) << c.name;
    }
}

TEST(SoundPicture, AFrameDrawsItsWaveformAroundTheMiddleAndItsLevels)
{
    SoundFrame quiet, loud;
    quiet.low.fill(0);
    quiet.high.fill(0);
    // The lowest and highest values are far apart in every column, so the waveform is a tall band
    // that still covers the middle, where the quiet one has its flat line.
    loud.low.fill(-30000);
    loud.high.fill(30000);
    loud.peak = {32767, 3000};
    std::vector<std::uint32_t> a(320 * 240), b(320 * 240);
    CSoundPicture::Draw(quiet, a.data());
    CSoundPicture::Draw(loud, b.data());
    // Rows are stored bottom up: row r from the top is at (239 - r).
    auto at = [](const std::vector<std::uint32_t>& p, int x, int top) { return p[std::size_t(239 - top) * 320 + x]; };
    // Row 98 lies in the waveform and rows 200 and 222 in the left and right level bars. Column
    // 300 is near the bars' end, which 32767 reaches and 3000, about 9% of full scale, does not.
    EXPECT_EQ(at(a, 160, 98), at(b, 160, 98)) << "both cross the middle";
    EXPECT_NE(at(a, 160, 30), at(b, 160, 30)) << "only the loud one reaches up";
    EXPECT_NE(at(a, 300, 200), at(b, 300, 200)) << "the full left bar is lit to its end";
    EXPECT_EQ(at(a, 300, 222), at(b, 300, 222)) << "a quiet right channel leaves the bar's end dark";
}

} // namespace
