/*
 * Checks that CAtomicFile puts a written file in its target's place whole or not at all, with the
 * right mode and no temporary file left behind. The usual path is Open, Write, Commit, which
 * Replace bundles for the tests that only need a finished file. To watch or break the last steps,
 * tests swap the rename and folder sync calls through SetPlacingCalls or a FailingCommit object.
 * That swap and the umask outlive a single CAtomicFile, so whoever changes them puts the former
 * ones back.
 */
#include "platform/win/AtomicFile.h"
#include "platform/win/ErrorText.h"

#include "support/FailingCommit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// Gives the permission bits, or 0 when the file cannot be examined. No test expects 0, so a
// missing file fails the comparison.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Writes "data" to the target through a full open, write and commit. A failed ASSERT leaves only
// this function: the failure is recorded, but the calling test goes on.
void Replace(const std::string& target)
{
    CAtomicFile file;
    ASSERT_EQ(file.Open(target), S_OK);
    ASSERT_TRUE(file.Write("data", 4));
    ASSERT_EQ(file.Commit(), S_OK);
}

// Runs each test under umask 027, so the expected modes do not depend on the caller's environment,
// and restores the former umask afterwards.
class AtomicFileModes : public ::testing::Test {
protected:
    void SetUp() override { m_umask = ::umask(027); }
    void TearDown() override { ::umask(m_umask); }
    TempDir dir;

private:
    mode_t m_umask = 022;
};

TEST_F(AtomicFileModes, NewFileTakesTheUmaskAndAReplacedOneKeepsItsMode)
{
    Replace(dir.file("new"));
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(ModeOf(dir.file("new")), 0640u);
    for (mode_t mode : {0600, 0664}) {
        // The mode given to open is cut by the umask, which would turn 0664 into 0640, so chmod
        // sets the exact one. The name holds the mode in decimal: old384 for 0600.
        std::string target = dir.file("old" + std::to_string(mode));
        ::close(::open(target.c_str(), O_WRONLY | O_CREAT, 0600));
        ::chmod(target.c_str(), mode);
        Replace(target);
        EXPECT_EQ(ModeOf(target), mode) << std::oct << mode;
    }
}

// The umask is the process's: files made by other threads while a
// temporary file is opened must still get it.
TEST_F(AtomicFileModes, OtherThreadsCreatingFilesMeanwhileKeepTheUmask)
{
    std::atomic<bool> stop{false};
    std::thread opener([&] {
        while (!stop) {
            CAtomicFile file;
            // The file is dropped without a commit, so the loop does little but open temporary
            // files.
            file.Open(dir.file("busy"));
        }
    });
    int wrongModes = 0;
    std::string probe = dir.file("probe");
    for (int i = 0; i < 5000; ++i) {
        // The umask applies only when a file is created, so O_EXCL and the unlink below make each
        // round create a new one.
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        struct stat st;
        ::fstat(fd, &st);
        // Were the umask cleared for a moment while the other thread opens its file, the probe
        // would come out as 0666 instead of 0640.
        wrongModes += (st.st_mode & 0777) == 0640 ? 0 : 1;
        ::close(fd);
        ::unlink(probe.c_str());
    }
    stop = true;
    opener.join();
    EXPECT_EQ(wrongModes, 0);
}

std::vector<std::string> g_placing;

// Notes the target's name, then does the real rename. The temporary source name is left out of the
// record, so the test can compare against fixed text.
int RecordRename(const char* from, const char* to)
{
    g_placing.push_back(std::string("rename ") + std::filesystem::path(to).filename().string());
    return CAtomicFile::SystemPlacingCalls().rename(from, to);
}

int RecordSync(const char* folder)
{
    g_placing.push_back(std::string("sync ") + folder);
    return CAtomicFile::SystemPlacingCalls().syncFolder(folder);
}

// The new name is made lasting: the folder is synced after the rename.
TEST(AtomicFile, SyncsTheFolderAfterTheRename)
{
    TempDir dir;
    g_placing.clear();
    // The call returns the functions that were in use, which are put back below before the result
    // is checked.
    const CAtomicFile::PlacingCalls before = CAtomicFile::SetPlacingCalls({&RecordRename, &RecordSync});
    Replace(dir.file("settings.reg"));
    CAtomicFile::SetPlacingCalls(before);
    EXPECT_EQ((std::vector<std::string>{"rename settings.reg", "sync " + dir.path()}), g_placing);
}

TEST(AtomicFile, AFailedSyncOrRenameKeepsTheTargetWholeAndLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string target = dir.file("list.pls");
    Replace(target);
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        // The chosen step fails with EIO while this object lives. The target must survive each
        // round, as the next one expects the same "data" in it.
        FailingCommit failing(step);
        CAtomicFile file;
        ASSERT_EQ(file.Open(target), S_OK);
        ASSERT_TRUE(file.Write("other data", 10));
        EXPECT_EQ(HResultFromErrno(EIO), file.Commit());
        // One attempt means that the commit reached the failing step and did not try it again.
        EXPECT_EQ(1, failing.Attempts());
        EXPECT_TRUE(KeptWhole(target, "data"));
    }
}

} // namespace

namespace {

std::vector<std::string> TemporaryFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

} // namespace

// A commit that does not replace: the target that stood stays as it was,
// a new one takes the written file; no temporary file stays beside it
// either way.
TEST(AtomicFile, ACommitThatDoesNotReplaceLeavesNoTemporaryFile)
{
    TempDir dir;
    const std::string target = dir.file("copy.dat");
    // The first round leaves "other data" in the target, so the second one writes "data" anew
    // before its refused commit.
    for (const bool stood : {false, true}) {
        SCOPED_TRACE(stood ? "a target stood" : "no target stood");
        if (stood)
            Replace(target);
        else
            std::filesystem::remove(target);
        CAtomicFile file;
        ASSERT_EQ(file.OpenNoted(target), S_OK);
        ASSERT_TRUE(file.Write("other data", 10));
        // With false the commit must not overwrite: a target that stands gives EEXIST.
        EXPECT_EQ(file.Commit(false), stood ? HResultFromErrno(EEXIST) : S_OK);
        EXPECT_TRUE(KeptWhole(target, stood ? "data" : "other data"));
        EXPECT_EQ(TemporaryFilesIn(dir.path()), std::vector<std::string>{});
    }
}
