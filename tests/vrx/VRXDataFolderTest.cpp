/*
 * Checks where per-user folders and data files are placed, and when a file shipped in the program
 * folder is copied to the user's data folder. The fixture points the home and XDG variables into a
 * temporary directory, so each expected path can be built from it. Getting a path back does not
 * mean that a file exists there: GetDataFilePath returns it even if nothing was or could be
 * copied.
 */
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXFileTool.h"

#include "support/FailingRename.h"
#include "support/Fifo.h"
#include "support/FailingSync.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class VRXDataFolderTest : public ::testing::Test {
protected:
    // The environment belongs to the whole process, so each test sets these variables anew for its
    // own directory. The program folder ends in a slash because file names are appended to it
    // directly.
    void SetUp() override
    {
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
        setenv("XDG_STATE_HOME", home.file("state").c_str(), 1);
        program = programDir.path() + "/";
    }
    TempDir home;
    TempDir programDir;
    std::string program;
};

TEST_F(VRXDataFolderTest, FoldersOfEachKind)
{
    // An unknown or unconfigured kind gives an empty string. The loop passes FALSE so that nothing
    // is created, which matters for the row under /var/lib, outside the temporary directory.
    struct Case {
        int kind;
        std::string expected;
    } cases[] = {
        {0, home.path() + "/melodara/Sub/"},
        {2, home.file("data/melodara/Sub/")},
        {3, home.file("state/melodara/Sub/")},
        {4, "/var/lib/melodara/Sub/"},
        {1, ""}, // no shared documents folder configured
        {5, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDataFolder(c.kind, "Sub", FALSE), c.expected) << c.kind;
    EXPECT_FALSE(PathExists(home.file("state/melodara")));
    // TRUE also creates missing parents: the check above showed that state/melodara did not exist
    // yet.
    EXPECT_EQ(GetDataFolder(3, "Trace", TRUE), home.file("state/melodara/Trace/"));
    EXPECT_TRUE(IsDirectory(home.file("state/melodara/Trace")));

    EXPECT_EQ(GetLocalAppDataFolder(FALSE), home.file("state/"));
    EXPECT_EQ(GetSpecialFolder(0x001A, FALSE, TRUE), home.file("data/melodara/"));
    EXPECT_EQ(GetSpecialFolder(0x000D, FALSE, FALSE), home.path() + "/Mi Música/"); // no music folder set up
    EXPECT_FALSE(PathExists(home.path() + "/Mi Música"));
}

TEST_F(VRXDataFolderTest, PerUserDataFileIsCopiedOnce)
{
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next call reads it.
    std::ofstream(program + "Filter.wrf") << "shipped";
    std::string expected = home.file("data/melodara/Filter.wrf");
    EXPECT_EQ(GetDataFilePath("Filter.wrf", TRUE, program, TRUE), expected);
    EXPECT_EQ(ReadWholeFile(expected), "shipped");

    std::ofstream(program + "Filter.wrf") << "changed";
    EXPECT_EQ(GetDataFilePath("Filter.wrf", TRUE, program, TRUE), expected);
    EXPECT_EQ(ReadWholeFile(expected), "shipped"); // the user's copy stays

    // Without copying, or with nothing to copy: the path, and no file.
    EXPECT_EQ(GetDataFilePath("Station.pls", FALSE, program, TRUE), home.file("data/melodara/Station.pls"));
    EXPECT_EQ(GetDataFilePath("None.dat", TRUE, program, TRUE), home.file("data/melodara/None.dat"));
    EXPECT_FALSE(PathExists(home.file("data/melodara/Station.pls")));
    EXPECT_FALSE(PathExists(home.file("data/melodara/None.dat")));
}

// A copy the disk cannot keep does not count as made: it takes the name
// only once it is synced, and the next call copies again.
TEST_F(VRXDataFolderTest, ACopyTheDiskCannotKeepIsMadeAgainLater)
{
    std::ofstream(program + "Filter.wrf") << "shipped";
    const std::string copy = home.file("data/melodara/Filter.wrf");
    {
        // The block ends the failure before the retry below. The attempt count proves that a sync
        // was really tried and refused.
        FailingSync disk;
        EXPECT_EQ(GetDataFilePath("Filter.wrf", TRUE, program, TRUE), copy);
        EXPECT_GT(disk.Attempts(), 0);
    }
    EXPECT_FALSE(PathExists(copy));
    EXPECT_TRUE(KeptWhole(copy, "")) << "a temporary file was left";
    EXPECT_EQ(GetDataFilePath("Filter.wrf", TRUE, program, TRUE), copy);
    EXPECT_EQ(ReadWholeFile(copy), "shipped");
}

// A FIFO in place of the shipped file is not waited on: nothing is copied.
TEST_F(VRXDataFolderTest, AFifoInPlaceOfTheShippedFileIsNotWaitedOn)
{
    // Opening a FIFO to read normally blocks until a writer appears, so the call runs under
    // Within. An empty optional differs from the expected path and so fails the test.
    Fifo shipped("Filter.wrf");
    const std::string folder = std::filesystem::path(shipped.Path()).parent_path().string() + "/";
    const std::optional<std::string> path =
        shipped.Within([&] { return GetDataFilePath("Filter.wrf", TRUE, folder, TRUE); });
    EXPECT_EQ(path, home.file("data/melodara/Filter.wrf")) << "the FIFO was waited on";
    EXPECT_FALSE(PathExists(home.file("data/melodara/Filter.wrf")));
}

TEST_F(VRXDataFolderTest, ProgramFolderModeCreatesNothing)
{
    std::ofstream(program + "Filter.wrf") << "shipped";
    // With FALSE last, the shipped file is used in place and the request to copy has no effect.
    EXPECT_EQ(GetDataFilePath("Filter.wrf", TRUE, program, FALSE), program + "Filter.wrf");
    EXPECT_FALSE(PathExists(home.file("data")));
}

} // namespace
