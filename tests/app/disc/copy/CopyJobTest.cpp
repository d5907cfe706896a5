/*
 * Runs whole disc copies through the real engine module and image drives, from reading the source
 * into an image to writing that image to the target. The user is replaced by a callback that
 * records each question and plays back prepared answers. Tests then compare the result, the
 * questions in order, and the files left on disk, since a copy that stops must leave the image,
 * the target disc or both as the case demands.
 */
#include "app/disc/CopyEraseTask.h"
#include "app/disc/CopyJob.h"
#include "platform/ui/Messages.h"
#include "platform/win/StringTable.h"
#include "CopyDrives.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

class CopyJobTest : public ::testing::Test {
protected:
    // The drives go into the environment before the engine and the device layer are set up. The
    // entries come in the order of the drive list, reader first, and are copied so that a test can
    // replace one of them.
    void SetUp() override {
        source = UseCopyDrives(dir.path());
        if (source.empty()) GTEST_SKIP() << "no disc fixtures";
        ASSERT_TRUE(engine.Load(MXPARSER_PATH));
        devices = Dravix::Devices::Create();
        entries.Rebuild(*engine.Call().InitDeviceManager(), *devices);
        ASSERT_EQ(entries.Entries().size(), 2u);
        reader = entries.Entries()[0];
        writer = entries.Entries()[1];
    }
    // Each call runs a fresh job, but asked and answers carry over, so a test that copies twice
    // must clear asked if the first copy put a question.
    CopyJob::Result Copy(const std::string& image, bool busy = false) {
        CopyJob job(engine, *devices, [this](const std::string& text, UINT) {
            asked.push_back(text);
            // With no answer left the reply is Cancel, so an unexpected question ends the copy
            // instead of erasing or writing something.
            int answer = answers.empty() ? IDCANCEL : answers.front();
            if (!answers.empty()) answers.pop_front();
            return answer;
        });
        return job.Run(reader, writer, image, busy);
    }
    // The writer keeps the sectors of w.img in w.bin beside it; the tests read an empty result as
    // nothing written.
    std::string Written() const { return ReadWholeFile(dir.file("w.bin")); }

    TempDir dir;
    std::string source;
    CopyEngineModule engine;
    std::shared_ptr<Dravix::Devices> devices;
    CopyDriveEntries entries;
    CopyDriveEntry reader, writer;
    std::vector<std::string> asked;
    std::deque<int> answers;
};

TEST_F(CopyJobTest, ACopyToABlankDiscAsksNothing) {
    EXPECT_EQ(Copy(dir.file("a.xmd")), CopyJob::Copied);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Written(), ReadWholeFile(std::filesystem::path(source).replace_extension(".bin").string()));
}

TEST_F(CopyJobTest, ACopyIsRefusedDuringADiscJobOrWithoutATargetDevice) {
    EXPECT_EQ(Copy(dir.file("a.xmd"), true), CopyJob::Refused);
    EXPECT_EQ(asked, std::vector<std::string>{LoadStringResource(2111)});
    // Find returns its placeholder here, whose null device makes the job refuse and whose name
    // opens the message.
    writer = entries.Find("gone");
    asked.clear();
    EXPECT_EQ(Copy(dir.file("a.xmd")), CopyJob::Refused);
    EXPECT_EQ(asked, std::vector<std::string>{"No hay unidad - " + LoadStringResource(2124)});
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.xmd")));
}

// An existing image whose companion is missing, or is a FIFO (refused at
// once, where its open waited for a reader for ever), is refused and kept.
TEST_F(CopyJobTest, AnExistingImageWithoutItsCompanionIsRefused) {
    const struct {
        const char* name;
        bool fifo;
    } cases[] = {{"no companion", false}, {"a FIFO for its companion", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The FIFO case needs the name free, as mkfifo fails on an existing path; removing a
        // missing file is no error.
        std::filesystem::remove(dir.file("old.xmf"));
        asked.clear();
        std::ofstream(dir.file("old.xmd")) << "x";
        if (c.fifo) ASSERT_EQ(::mkfifo(dir.file("old.xmf").c_str(), 0600), 0);
        EXPECT_EQ(Copy(dir.file("old.xmd")), CopyJob::Failed);
        EXPECT_EQ(asked, std::vector<std::string>{LoadStringResource(2341)});
        EXPECT_EQ(ReadWholeFile(dir.file("old.xmd")), "x");
        // The companion is neither created nor replaced: absent stays absent, and the FIFO stays a
        // FIFO.
        EXPECT_EQ(std::filesystem::is_fifo(dir.file("old.xmf")), c.fifo);
        EXPECT_TRUE(Written().empty());
    }
}

TEST_F(CopyJobTest, CancelAtTheTargetQuestionsWritesNothingAndKeepsTheImage) {
    ASSERT_EQ(Copy(dir.file("first.xmd")), CopyJob::Copied);
    const std::string before = Written();
    ASSERT_FALSE(before.empty());
    // The first Cancel declines erasing the written disc, which leads to the second question,
    // naming the writer; the second Cancel ends the job.
    answers = {IDCANCEL, IDCANCEL};
    EXPECT_EQ(Copy(dir.file("second.xmd")), CopyJob::Cancelled);
    EXPECT_EQ(asked, (std::vector<std::string>{LoadStringResource(2074), LoadStringResource(2117) + " " + writer.name}));
    EXPECT_EQ(Written(), before);
    // The target questions come after the read, so the finished image and its table are already
    // there and are kept.
    EXPECT_TRUE(std::filesystem::exists(dir.file("second.xmd")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("second.xmf")));
}

TEST_F(CopyJobTest, AWrittenRewritableDiscIsErasedOnRequestAndWritten) {
    ASSERT_EQ(Copy(dir.file("first.xmd")), CopyJob::Copied);
    // One OK suffices: after the erase the job goes on to write without asking again.
    answers = {IDOK};
    EXPECT_EQ(Copy(dir.file("second.xmd")), CopyJob::Copied);
    EXPECT_EQ(asked, std::vector<std::string>{LoadStringResource(2074)});
    EXPECT_EQ(Written(), ReadWholeFile(dir.file("second.xmd")));
}

// A read the engine counts as failed (the disk fills up under the image)
// ends the copy as failed, with nothing written.
TEST_F(CopyJobTest, AReadTheEngineCountsAsFailedEndsTheCopyAsFailed) {
    {
        // Room for 100 sectors of 2352 bytes, 235,200 in all, so the image breaks off partway. The
        // block ends the limit before the checks.
        FileSizeLimit disk(2352 * 100);
        EXPECT_EQ(Copy(dir.file("a.xmd")), CopyJob::Failed);
    }
    EXPECT_TRUE(Written().empty());
}

TEST_F(CopyJobTest, AFailedEraseEndsTheCopyAsFailedAndSaysSo) {
    // A folder as the writer's disc: written, erasable, and it cannot be emptied.
    std::filesystem::create_directory(dir.file("w.img"));
    std::ofstream(dir.file("w.img") + "/kept") << "x";
    // Only two of the three answers are used, for the erase question and the failure message; the
    // spare OK would show a job that asks once more.
    answers = {IDOK, IDOK, IDOK};
    EXPECT_EQ(Copy(dir.file("a.xmd")), CopyJob::Failed);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], LoadStringResource(2074));
    // The outcome, and under it the writer's reason.
    const std::string failed = "¡Borrar CD/DVD RW Fallo!\n";
    EXPECT_EQ(asked[1].substr(0, failed.size()), failed) << asked[1];
    EXPECT_GT(asked[1].size(), failed.size() + 4) << asked[1];
    EXPECT_EQ(ReadWholeFile(dir.file("w.img") + "/kept"), "x");
    EXPECT_TRUE(Written().empty());
}

TEST_F(CopyJobTest, TheWaitForTheTargetIsBoundedAndEndsWhenCancelled) {
    using namespace std::chrono_literals;
    Dravix::GrabberHolder holder;
    ASSERT_TRUE(devices->GetGrabber(AddressOf(*writer.device), holder, nullptr, nullptr));
    ASSERT_TRUE(holder.Get()->Eject());  // the tray stays open: never ready
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitUntilReady(*holder.Get(), 300ms, [] { return false; }), DriveWait::TimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    int polls = 0;
    // The third poll reports the cancel. Five minutes is far beyond what the test should take, so
    // a wait that ignores the cancel stands out.
    EXPECT_EQ(WaitUntilReady(*holder.Get(), 5min, [&] { return ++polls == 3; }), DriveWait::Cancelled);
    EXPECT_EQ(polls, 3) << "the wait went on after its cancel";
}

}  // namespace
