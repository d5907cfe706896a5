// An MP3 file whose reads fail part-way (EIO from the middle of the file
// on, as on a damaged disk) fails the read with kAudioFileDamaged, on one
// core and in segments on all, where the error ended the stream as its end
// would and the read gave a part of the audio as the whole. The files are
// made by ffmpeg.
#include "platform/audiofile/AudioFile.h"
#include "platform/audiofile/AudioFileReader.h"
#include "support/CommandOutput.h"
#include "support/FailingReads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

struct Case {
    const char* name;
    int seconds;
    bool onAllCores;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ReadErrorTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadErrorTest, FailsTheReadWhereItEndedIt)
{
    const Case& c = GetParam();
    // The file is made whole, then its reads fail from its middle on.
    const std::string failAfter = std::to_string(c.seconds * 128000 / 8 / 2);
    std::string folder;
    if (!WithReadsFailingAfter(failAfter.c_str(), folder))
        return;
    std::filesystem::create_directories(folder + "/src");
    const std::string mp3 = folder + "/src/damaged.mp3";
    EXPECT_EQ(CommandOutput("env -u LD_PRELOAD ffmpeg -v error -f lavfi -i 'sine=frequency=440:duration=" +
                            std::to_string(c.seconds) + "' -ac 2 -b:a 128k '" + mp3 + "' 2>&1"),
              "");
    ASSERT_GT(std::filesystem::file_size(mp3), std::stoull(failAfter));
    audiofile::AudioFileReader reader;
    ASSERT_EQ(reader.Open(mp3, c.onAllCores), kAudioFileOk);
    std::size_t samples = 0;
    long result = kAudioFileOk;
    for (std::span<const int16_t> block; (result = reader.Read(44100, &block)) == kAudioFileOk && !block.empty();)
        samples += block.size();
    EXPECT_EQ(result, kAudioFileDamaged) << samples << " samples read of " << c.seconds * 44100 * 2;
}

INSTANTIATE_TEST_SUITE_P(Mp3Files, ReadErrorTest,
                         ::testing::Values(Case{"ShortOnOneCore", 3, false},
                                           Case{"LongOnOneCore", 20, false},
                                           Case{"LongInSegmentsOnAllCores", 20, true}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
