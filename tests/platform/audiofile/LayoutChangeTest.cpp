// A stream whose layout changes part-way (44.1 kHz stereo layer III, then
// 22.05 kHz mono layer III, then 48 kHz layer II, one after the other as
// cat puts them) is read to its end in the layout it starts with, on one
// core and on all, in its own format and in another; as long as ffmpeg's
// own decoding of it.
#include "platform/audiofile/AudioFileReader.h"
#include "support/CommandOutput.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    bool onAllCores;
    int rate;     // of the transfer format
    int channels; // 0: the file's own
};

class LayoutChangeTest : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutChangeTest, ReadsToTheEndInTheFirstLayout)
{
    const Case& c = GetParam();
    const std::string file = MediaFile("layout-change.mp3");
    audiofile::AudioFileReader reader;
    ASSERT_EQ(reader.Open(file, c.onAllCores), 0);
    EXPECT_EQ(reader.Rate(), 44100);
    EXPECT_EQ(reader.Channels(), 2);
    const int rate = c.channels ? c.rate : 44100, channels = c.channels ? c.channels : 2;
    if (c.channels) {
        ASSERT_EQ(reader.SetTransferFormat(rate, channels), 0);
    }
    std::size_t samples = 0;
    for (std::span<const int16_t> block; reader.Read(8192, &block) == 0 && !block.empty();)
        samples += block.size();
    const std::string peer =
        CommandOutput("ffmpeg -v quiet -nostdin -i '" + file + "' -f s16le -ar " + std::to_string(rate) + " -ac " +
                      std::to_string(channels) + " -");
    EXPECT_NEAR(double(samples), double(peer.size() / 2), 0.02 * double(rate * channels) * 6);
}

INSTANTIATE_TEST_SUITE_P(Mp3Files, LayoutChangeTest,
                         ::testing::Values(Case{"OneCore", false, 0, 0}, Case{"AllCores", true, 0, 0},
                                           Case{"OneCoreToMono48k", false, 48000, 1},
                                           Case{"AllCoresToMono48k", true, 48000, 1}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
