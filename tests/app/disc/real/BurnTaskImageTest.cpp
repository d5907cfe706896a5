// The burn task over the real disc-device layer, to a file-backed writer:
// a data compilation read back by xorriso, an audio compilation ripped back
// by cd-paranoia, and writes that cannot land.
#include "app/disc/TaskBurnCreatedTree.h"
#include "platform/discdevice/DiscFixtures.h"
#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace discfixtures;

namespace {

// Burns to a writer that is an image file in a temporary directory, then judges the result from
// outside the task: by listing and extracting the image, by ripping the tracks back, or by the
// task's state and log. The fixture configures the drive and creates the device layer on it; one
// helper builds a task with its file tree, the other hands it to a task manager and waits for the
// end. The failing cases swap the image path after set-up, so they rescan the devices before they
// build a task.
constexpr DWORD kWriter = 0x01000000;

class BurnTaskImageTest : public ::testing::Test {
protected:
    // The drive is configured before the device layer is created, so the writer is already there
    // when the devices are first looked up.
    void SetUp() override {
        ui::SetUiThread();
        disc = dir.file("disc.img");
        UseImageDrives("writer:" + disc);
        devices = Dravix::Devices::Create();
    }
    // A task on the writer whose tree holds the paths (each with its contents).
    TaskBurnCreatedTree* NewTask(bool audio, const std::vector<std::string>& paths) {
        // Nothing here deletes the task. The tests still read its state and log after the run,
        // while the manager it was added to exists.
        auto* task = new TaskBurnCreatedTree(*devices);
        task->m_bAudioDisc = audio;
        task->m_nTrackCount = int(paths.size());
        task->m_dwTargetDrive = kWriter;
        task->m_bEjectWhenDone = false;
        task->m_strVolumeName = "MyDisc";
        // EXPECT and not ASSERT: a failing gtest ASSERT returns without a value, which does not
        // compile in a function that returns a pointer.
        EXPECT_TRUE(task->m_fileTree.Create(1, 0, 0, 1, false));
        for (const std::string& p : paths)
            EXPECT_TRUE(task->m_fileTree.AddItem(p, std::filesystem::path(p).filename().string(), nullptr, DRAVIX_ITEM_FROM_PATH));
        return task;
    }
    // Waits up to 60 seconds. The wait gives 0 for a task that fails as well, so the outcome is in
    // the returned state: 0 for success, E_FAIL for a failed burn.
    HRESULT RunTask(TaskBurnCreatedTree* task) {
        EXPECT_EQ(manager.AddTask(task, 100, "Burn", ""), S_OK);
        EXPECT_EQ(manager.Start(), S_OK);
        EXPECT_EQ(manager.WaitForCompletion(60000), 0);
        return task->GetState();
    }

    // Members are destroyed in reverse order: the manager goes first, then the devices, and the
    // directory with the image last.
    TempDir dir;
    std::string disc;
    std::shared_ptr<Dravix::Devices> devices;
    Dravix::DravixTaskManager manager{nullptr, "Burn"};
};

TEST_F(BurnTaskImageTest, ADataCompilationListsAndExtractsTheSame) {
    std::string root = dir.file("tree");
    DataTree tree = MakeDataTree(root);
    std::vector<std::string> top;
    // Just the top-level entries go into the tree. The comparison with AllPaths then shows that a
    // folder brings its contents along.
    for (const auto& entry : std::filesystem::directory_iterator(root)) top.push_back(entry.path().string());
    EXPECT_EQ(RunTask(NewTask(false, top)), 0);
    EXPECT_EQ(XorrisoPaths(disc), AllPaths(tree));
    ASSERT_TRUE(ExtractIso(disc, dir.file("out")));
    for (const auto& [rel, bytes] : tree.files) EXPECT_EQ(ReadWholeFile(dir.file("out/" + rel)), bytes) << rel;
    std::string descriptor = discfixtures::Run("isoinfo -d -i " + Quote(disc)).output;
    EXPECT_NE(descriptor.find("Volume id: MYDISC"), std::string::npos) << descriptor;  // ISO 9660 upper case
}

TEST_F(BurnTaskImageTest, AnAudioCompilationRipsBackToItsSources) {
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 2, 440));
    ASSERT_TRUE(MakeTone(dir.file("b.wav"), 3, 660));
    TaskBurnCreatedTree* task = NewTask(true, {dir.file("a.wav"), dir.file("b.wav")});
    task->m_nPregapSeconds = 0;
    EXPECT_EQ(RunTask(task), 0);
    std::string cue = dir.file("disc.cue");
    ASSERT_TRUE(std::filesystem::exists(cue));
    // The -r switch writes samples without a header, so each rip is compared with the samples of
    // its WAV and not with the whole file.
    discfixtures::Run("cd-paranoia -d " + Quote(cue) + " -r 1 " + Quote(dir.file("t1.raw")));
    discfixtures::Run("cd-paranoia -d " + Quote(cue) + " -r 2 " + Quote(dir.file("t2.raw")));
    EXPECT_EQ(ReadWholeFile(dir.file("t1.raw")), RawSamples(dir.file("a.wav")));
    EXPECT_EQ(ReadWholeFile(dir.file("t2.raw")), RawSamples(dir.file("b.wav")));
}

TEST_F(BurnTaskImageTest, AWriteThatCannotLandFailsTheTask) {
    // The folder "missing" is never created. The last check makes sure that the burn did not
    // create it either.
    disc = dir.file("missing/disc.img");
    UseImageDrives("writer:" + disc);
    devices->Rescan();
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 1, 440));
    TaskBurnCreatedTree* task = NewTask(true, {dir.file("a.wav")});
    EXPECT_EQ(RunTask(task), E_FAIL);
    bool fatal = false;
    for (const VRX::ReportEntry& e : task->GetLog()) fatal |= e.nKind == 3;
    EXPECT_TRUE(fatal);
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(BurnTaskImageTest, AWriteThatRunsOutOfRoomFailsTheTaskAndLeavesTheDiscBlank) {
    ASSERT_TRUE(MakeTone(dir.file("a.wav"), 3, 440));
    WriteFile(dir.file("big/data.bin"), std::string(1 << 20, 'x'));
    for (bool audio : {true, false}) {
        SmallFileSystem full(256);
        if (!full.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
        UseImageDrives("writer:" + full.file("disc.img"));
        devices->Rescan();
        TaskBurnCreatedTree* task = NewTask(audio, {audio ? dir.file("a.wav") : dir.file("big")});
        // A manager for each pass, declared after the file system so that it is destroyed before
        // it.
        Dravix::DravixTaskManager run(nullptr, "Burn");
        ASSERT_EQ(run.AddTask(task, 100, "Burn", ""), S_OK);
        ASSERT_EQ(run.Start(), S_OK);
        ASSERT_EQ(run.WaitForCompletion(60000), 0);
        EXPECT_EQ(task->GetState(), E_FAIL) << audio;
        // The log says why, naming the image file that found no room.
        const std::string fullLine = std::string("El disco está lleno: no se pudo escribir el fichero ") +
                                     (audio ? "disc.bin" : "disc.img");
        bool fatal = false, said = false;
        for (const VRX::ReportEntry& e : task->GetLog()) {
            fatal |= e.nKind == 3;
            said |= e.text == fullLine;
        }
        EXPECT_TRUE(fatal) << audio;
        EXPECT_TRUE(said) << audio << ": " << (task->GetLog().empty() ? "" : task->GetLog().back().text);
        // Nothing of the broken write is left: the disc is blank.
        std::set<std::string> left = full.Names();
        // An empty disc.img counts as blank. A disc.img with bytes in it, or a file of another
        // name such as disc.bin, stays in the set and fails the check.
        std::erase_if(left, [&](const std::string& name) {
            return name == "disc.img" && std::filesystem::file_size(full.file(name)) == 0;
        });
        // What is streamed after a gtest assertion is evaluated on failure alone. The set then has
        // an entry, so begin() can be dereferenced.
        EXPECT_TRUE(left.empty()) << audio << ": " << *left.begin();
    }
}

}  // namespace
