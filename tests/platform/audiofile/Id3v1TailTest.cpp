// The ID3v1 tail appended to a finished file: on the disk before it counts
// as written, and a file left as it was when a write or the sync fails.
#include "platform/audiofile/Id3v1Tail.h"
#include "support/FailingSync.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Id3v1Tail Tag()
{
    Id3v1Tail tail;
    const std::string text = "TAG" + std::string(Id3v1Tail::kSize - 3, 'q');
    std::copy(text.begin(), text.end(), tail.bytes.begin());
    return tail;
}

TEST(Id3v1Tail, AFailedWriteOrSyncLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("out.mp3");
    const std::string audio(1000, 'a');
    const Id3v1Tail tail = Tag();
    {
        std::ofstream(path, std::ios::binary) << audio;
        FailingSync disk;
        errno = 0;
        EXPECT_FALSE(tail.AppendTo(path));
        EXPECT_EQ(EIO, errno);
        EXPECT_EQ(1, FailingSync::Attempts()) << "the tail is synced before it counts as written";
        EXPECT_EQ(audio, Contents(path));
    }
    {
        FileSizeLimit full(audio.size() + 50); // the disk fills up inside the tail
        errno = 0;
        EXPECT_FALSE(tail.AppendTo(path));
        EXPECT_EQ(EFBIG, errno);
    }
    EXPECT_EQ(audio, Contents(path)) << "no part of a tail stays behind";
    EXPECT_FALSE(tail.AppendTo(dir.path())) << "a folder is not appended to";
    ASSERT_TRUE(tail.AppendTo(path));
    EXPECT_EQ(audio + std::string(tail.bytes.begin(), tail.bytes.end()), Contents(path));
}

} // namespace
