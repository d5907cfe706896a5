/*
 * Checks a file class that keeps its errors for later instead of throwing them, and that holds
 * back a newly created file until it is closed. Failed calls return a plain value such as 0 or -1
 * and set the kept error, which later successes do not clear. Written data reaches the target
 * through Close or the destructor, while Abort drops it. The last test makes the system itself
 * refuse the data.
 */
#include "vrx/VRXSafeFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(VRXSafeFile, FailuresAreKeptNotThrown)
{
    TempDir dir;
    CVRXSafeFile file;
    CVRXFileError error;
    // The directory "missing" does not exist, so modeCreate cannot help. The cause is delivered
    // twice, in the caller's error object and in the kept one.
    EXPECT_FALSE(file.Open(dir.file("missing/page.html"), CVRXSafeFile::modeCreate | CVRXSafeFile::modeWrite, &error));
    EXPECT_EQ(error.cause, CVRXFileError::fileNotFound);
    ASSERT_NE(file.GetKeptError(), nullptr);
    EXPECT_EQ(file.GetKeptError()->cause, CVRXFileError::fileNotFound);

    file.Write("x", 1); // on the unopened file: a new error replaces the first
    EXPECT_EQ(file.GetKeptError()->cause, CVRXFileError::invalidFile);
    char buf[4];
    // Without an open file Read and GetPosition answer 0, while Seek answers -1, since 0 would be
    // a valid position for it.
    EXPECT_EQ(file.Read(buf, 4), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.Seek(0, CVRXSafeFile::begin), -1);

    std::ofstream(dir.file("in.txt")) << "hello";
    ASSERT_TRUE(file.Open(dir.file("in.txt"), CVRXSafeFile::modeRead));
    EXPECT_NE(file.GetKeptError(), nullptr); // a success keeps the old error
    EXPECT_EQ(file.Seek(-10, CVRXSafeFile::begin), -1);
    EXPECT_EQ(file.GetKeptError()->cause, CVRXFileError::badSeek);
    EXPECT_EQ(file.Seek(1, CVRXSafeFile::begin), 1);
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "ello");
    // Four bytes read from offset 1 end at 5, the length of "hello".
    EXPECT_EQ(file.GetPosition(), 5u);
    file.Close();
}

TEST(VRXSafeFile, CreatedFileReplacesTargetOnlyWhenClosed)
{
    TempDir dir;
    std::string target = dir.file("page.html");
    std::ofstream(target) << "old";
    {
        CVRXSafeFile file;
        ASSERT_TRUE(file.Open(target, CVRXSafeFile::modeCreate | CVRXSafeFile::modeWrite));
        file.Write("new page", 8);
        EXPECT_EQ(ReadWholeFile(target), "old"); // not yet replaced
        file.Close();
        EXPECT_EQ(file.GetKeptError(), nullptr);
    }
    EXPECT_EQ(ReadWholeFile(target), "new page");
    {
        CVRXSafeFile file;
        ASSERT_TRUE(file.Open(target, CVRXSafeFile::modeCreate | CVRXSafeFile::modeWrite));
        file.Write("broken", 6);
        // After Abort neither leaving the block nor the destructor may bring "broken" into the
        // target.
        file.Abort();
    }
    EXPECT_EQ(ReadWholeFile(target), "new page");
    {
        CVRXSafeFile file; // the destructor closes a file still open
        ASSERT_TRUE(file.Open(target, CVRXSafeFile::modeCreate | CVRXSafeFile::modeWrite));
        file.Write("third", 5);
    }
    EXPECT_EQ(ReadWholeFile(target), "third");
    // Counts what is left after a close, an abort and a close by the destructor: only page.html
    // may remain.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1); // no temporary left
}

TEST(VRXSafeFile, WriteErrorIsKept)
{
    if (!std::ifstream("/dev/full").good())
        GTEST_SKIP() << "no /dev/full";
    CVRXSafeFile full;
    // Opening this device succeeds and writing to it fails for lack of space, so the error can
    // only come from the write.
    ASSERT_TRUE(full.Open("/dev/full", CVRXSafeFile::modeWrite));
    std::string block(8192, 'x');
    // The error is checked before any Close, so Write itself has to report it for a block of this
    // size.
    full.Write(block.data(), static_cast<UINT>(block.size()));
    ASSERT_NE(full.GetKeptError(), nullptr);
    EXPECT_EQ(full.GetKeptError()->cause, CVRXFileError::diskFull);
}

} // namespace
