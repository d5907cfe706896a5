// The copy's image read on a disk that cannot keep what it writes: the
// image and its table of contents stay a pair, whole or absent.
#include "platform/cdcopy/CdImageReader.h"

#include "CopyDrives.h"
#include "support/FailingCommit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class CdImageReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source = UseCopyDrives(dir.path());
        if (source.empty()) GTEST_SKIP() << "no disc fixtures";
    }
    bool Read(std::string& error)
    {
        const std::atomic<bool> cancel{false};
        return CdImageReader::Read(source, image, nullptr, cancel, error);
    }
    ::testing::AssertionResult NothingIn(const std::string& folder)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            return ::testing::AssertionFailure() << entry.path().filename() << " was left behind";
        return ::testing::AssertionSuccess();
    }

    TempDir dir;
    TempDir out;
    std::string source;
    const std::string image = out.file("copy.xmd");
    const std::string table = out.file("copy.xmf");
};

// A failed sync or rename of the image fails the read before anything
// takes the place of the last pair.
TEST_F(CdImageReaderTest, AReadTheDiskCannotKeepLeavesTheLastPairWhole)
{
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        std::ofstream(image, std::ios::binary) << "the last image";
        std::ofstream(table, std::ios::binary) << "the last table";
        std::string error;
        {
            FailingCommit disk(step);
            EXPECT_FALSE(Read(error));
            EXPECT_GT(disk.Attempts(), 0);
        }
        EXPECT_NE(error, "");
        EXPECT_TRUE(KeptWhole(image, "the last image"));
        EXPECT_TRUE(KeptWhole(table, "the last table"));
    }
}

// Renames only the image: the table of contents cannot take its name.
int RenameAllButTables(const char* from, const char* to)
{
    if (std::string(to).ends_with(".xmf")) {
        errno = EIO;
        return -1;
    }
    return std::rename(from, to);
}

TEST_F(CdImageReaderTest, AnImageWhoseTableCannotBeWrittenDoesNotStay)
{
    const CAtomicFile::PlacingCalls before =
        CAtomicFile::SetPlacingCalls({&RenameAllButTables, CAtomicFile::SystemPlacingCalls().syncFolder});
    std::string error;
    EXPECT_FALSE(Read(error));
    CAtomicFile::SetPlacingCalls(before);
    EXPECT_NE(error.find("copy.xmf"), std::string::npos) << error;
    EXPECT_TRUE(NothingIn(out.path()));
    // With a table written the pair is there.
    ASSERT_TRUE(Read(error)) << error;
    EXPECT_GT(std::filesystem::file_size(image), 0u);
    EXPECT_TRUE(std::filesystem::exists(table));
}

} // namespace
