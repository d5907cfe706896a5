// The audio writer's WAV container on its own: a finished file is on the
// disk and reads back in soxi; a write, a sync or a close the disk refuses
// fails the finish, so the writer never reports a file it did not keep.
#include "platform/dshow/MediaType.h"
#include "platform/filters/WaveFileWriter.h"
#include "support/CommandOutput.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Opens the file, writes that many frames of silence and finishes it.
HRESULT WriteFrames(const std::string& path, std::size_t frames)
{
    WaveFileWriter writer;
    HRESULT hr = writer.Open(path, MakePcmMediaType(2, 44100, 16), MediaTags());
    if (FAILED(hr))
        return hr;
    const std::vector<BYTE> silence(frames * 4);
    hr = writer.Write(silence.data(), silence.size(), -1);
    HRESULT finished = writer.Finish();
    return FAILED(hr) ? hr : finished;
}

TEST(AudioFileWriterTest, AFinishedFileIsWholeOnTheDisk)
{
    TempDir dir;
    const std::string path = dir.file("second.wav");
    ASSERT_EQ(WriteFrames(path, 44100), S_OK);
    EXPECT_EQ(CommandOutput("soxi -s '" + path + "'"), "44100\n");
}

TEST(AudioFileWriterTest, TheDiskRefusingTheFileFailsTheFinish)
{
    TempDir dir;
    {
        FailingSync failing;
        EXPECT_TRUE(FAILED(WriteFrames(dir.file("unsynced.wav"), 44100)));
        EXPECT_EQ(FailingSync::Attempts(), 1);
    }
    // No room: a large write fails at once, a small one still buffered at the finish.
    EXPECT_TRUE(FAILED(WriteFrames("/dev/full", 44100)));
    EXPECT_TRUE(FAILED(WriteFrames("/dev/full", 10)));
    // A disk that fills up midway: the cut file is not kept under the name.
    {
        FileSizeLimit limit(100000);
        EXPECT_TRUE(FAILED(WriteFrames(dir.file("lleno.wav"), 44100)));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a file the disk refused stayed";
}

// Until it is finished the file stands beside its name, under a temporary
// one: a run killed midway leaves no cut file under the name.
TEST(AudioFileWriterTest, AFileTakesItsNameAtTheFinish)
{
    TempDir dir;
    const std::string path = dir.file("pista.wav");
    WaveFileWriter writer;
    ASSERT_EQ(writer.Open(path, MakePcmMediaType(2, 44100, 16), MediaTags()), S_OK);
    const std::vector<BYTE> silence(44100 * 4);
    ASSERT_EQ(writer.Write(silence.data(), silence.size(), -1), S_OK);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(writer.Finish(), S_OK);
    EXPECT_EQ(CommandOutput("soxi -s '" + path + "'"), "44100\n");
}

} // namespace
