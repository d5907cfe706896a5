// A file whose reads fail part-way (EIO from the middle of the file on, as
// on a damaged disk) fails the read with kAudioFileDamaged: an MP3 on one
// core and in segments on all, where the error ended the stream as its end
// would and the read gave a part of the audio as the whole, and a WAV read
// straight, where the error counted as the file's end. The files are made
// by ffmpeg.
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
    const char* extension;
    const char* codec;  // ffmpeg's options for the file
    int bytesPerSecond; // of the file's audio
    int seconds;
    bool onAllCores;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ReadErrorTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadErrorTest, FailsTheReadWhereItEndedIt)
{
    const Case& c = GetParam();
    // The file is made whole, then its reads fail from its middle on.
    const std::string failAfter = std::to_string(c.seconds * c.bytesPerSecond / 2);
    std::string folder;
    if (!WithReadsFailingAfter(failAfter.c_str(), folder))
        return;
    std::filesystem::create_directories(folder + "/src");
    const std::string file = folder + "/src/damaged" + c.extension;
    EXPECT_EQ(CommandOutput("env -u LD_PRELOAD ffmpeg -v error -f lavfi -i 'sine=frequency=440:duration=" +
                            std::to_string(c.seconds) + "' -ac 2 " + c.codec + " '" + file + "' 2>&1"),
              "");
    ASSERT_GT(std::filesystem::file_size(file), std::stoull(failAfter));
    audiofile::AudioFileReader reader;
    ASSERT_EQ(reader.Open(file, c.onAllCores), kAudioFileOk);
    std::size_t samples = 0;
    long result = kAudioFileOk;
    for (std::span<const int16_t> block; (result = reader.Read(44100, &block)) == kAudioFileOk && !block.empty();)
        samples += block.size();
    EXPECT_EQ(result, kAudioFileDamaged) << samples << " samples read of " << c.seconds * 44100 * 2;
}

constexpr int kMp3Bytes = 128000 / 8, kWavBytes = 44100 * 2 * 2;

INSTANTIATE_TEST_SUITE_P(Files, ReadErrorTest,
                         ::testing::Values(Case{"ShortMp3OnOneCore", ".mp3", "-b:a 128k", kMp3Bytes, 3, false},
                                           Case{"LongMp3OnOneCore", ".mp3", "-b:a 128k", kMp3Bytes, 20, false},
                                           Case{"LongMp3InSegmentsOnAllCores", ".mp3", "-b:a 128k", kMp3Bytes, 20, true},
                                           Case{"Wav", ".wav", "-c:a pcm_s16le", kWavBytes, 5, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
