/*
 * Runs a file tree through its two ways out, an ISO image written directly and a burn to an image
 * drive, on success, failure and cancel. Source folders are made in a temporary directory, added
 * to a FileTree and written; the result is then read back and the directory searched for
 * leftovers. For burns, a DravixTask owns the tree and a manager runs it, while the tree and the
 * grabber share the task's callbacks and abort context. Image drives must be set up and rescanned
 * before a task asks for its grabber.
 */
#include "vrx/discdevice/Devices.h"
#include "vrx/discdevice/DravixTask.h"
#include "vrx/discdevice/FileTree.h"

#include "platform/discdevice/DiscFixtures.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Dravix;
using namespace discfixtures;

namespace {

struct Listener : VRX::ReportingObject {
    std::vector<double> progress;
    std::vector<VRX::ReportEntry> reports;
    void OnProgress(double percent, double) override { progress.push_back(percent); }
    void OnReport(const VRX::ReportEntry& e) override { reports.push_back(e); }
};

// Adds only the direct children of the folder; AddItem brings in what lies below them. A failed
// ASSERT returns from this helper alone, and the calling test carries on.
void AddFolder(FileTree& tree, const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        ASSERT_TRUE(tree.AddItem(entry.path().string(), entry.path().filename().string(), nullptr, 2)) << tree.GetErrorText();
}

// Burns a tree to the image writer; the task's library calls report to it.
class BurnTreeTask : public DravixTask {
public:
    // Tree and task share one abort context, so a cancel of the task also reaches the library
    // calls made on the tree.
    BurnTreeTask(const std::string& source, const DeviceAddress& target) : m_tree(this, &GetAbortContext()), m_target(target) {
        m_tree.Create(1, 0, 0, 1, false);
        AddFolder(m_tree, source);
    }
    // The result becomes the state of the task. Cancellation is looked at only after the burn has
    // failed, so a burn that completes despite a late cancel still counts as a success.
    HRESULT Run() override {
        GrabberHolder holder;
        if (!theDevices().GetGrabber(m_target, holder, this, &GetAbortContext())) return E_FAIL;
        if (holder->BurnTreeTrackAtOnce(m_tree, 1, 0, 0, 1, 5)) return S_OK;
        // Taken while the holder still has the grabber, since the error text belongs to it. If no
        // grabber was obtained, errorLine stays empty.
        errorLine = holder->FormatErrorLine();
        return IsCancelled() ? VRX::TASK_STATE_CANCELLED : E_FAIL;
    }
    // Converting to double first keeps the product from overflowing and the division from dropping
    // fractions: 1 of 4 gives 25.
    void OnWriteProgress(int64_t done, int64_t total) override { ReportProgress(double(done) * 100.0 / double(total), 0); }
    std::string errorLine;

private:
    FileTree m_tree;
    DeviceAddress m_target;
};

}  // namespace

TEST(FileTreeIso, WriteIsoImageWritesTheTreeInChunksWithProgress) {
    TempDir dir;
    DataTree data = MakeDataTree(dir.file("src"));
    FileTree tree(nullptr, nullptr);
    ASSERT_TRUE(tree.Create(1, 0, 0, 1, false));
    AddFolder(tree, dir.file("src"));
    EXPECT_EQ(tree.GetDepth(), 4);
    Listener listener;
    tree.AddListener(&listener);
    // A link planted at a guessable name beside the target is never followed.
    WriteFile(dir.file("victim"), "kept");
    std::filesystem::create_symlink(dir.file("victim"), dir.file("disc.ISO.part"));
    // The upper-case extension is deliberate: the check for .iso must ignore case.
    ASSERT_EQ(tree.WriteIsoImage(dir.file("disc.ISO"), "MELODARA", "Dravix", "Dravix"), S_OK);
    // The image carries two directory trees, and each has to list the complete set of source
    // paths.
    EXPECT_EQ(XorrisoPaths(dir.file("disc.ISO")), AllPaths(data));
    EXPECT_EQ(JolietPaths(dir.file("disc.ISO")), AllPaths(data));
    EXPECT_EQ(ReadWholeFile(dir.file("victim")), "kept");
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    ASSERT_GE(listener.progress.size(), 2u);
    EXPECT_EQ(listener.progress.back(), 100.0);
    // Progress must rise strictly, so repeated values are not reported. It ends with a single 100
    // and never sends 0.
    for (size_t i = 1; i < listener.progress.size(); ++i) EXPECT_GT(listener.progress[i], listener.progress[i - 1]);
    EXPECT_EQ(std::count(listener.progress.begin(), listener.progress.end(), 100.0), 1);
    EXPECT_EQ(std::count(listener.progress.begin(), listener.progress.end(), 0.0), 0);

    // Walking the items under the root.
    TreeItem root = tree.GetRoot();
    std::set<std::string> top;
    // An item whose id is 0 marks the end of the walk.
    for (TreeItem i = tree.GetFirstItem(root); i.id; i = tree.GetNextItem(root, i)) {
        std::string path, name, kind;
        tree.GetItemInfo(i, path, name, kind);
        // The search for a slash starts behind the source folder's own path. "src/zero.bin" has
        // none left and is kept; "src/a/x" has one and is skipped as a deeper item.
        if (path.find('/', dir.file("src/").size()) == std::string::npos) top.insert(name);
    }
    EXPECT_TRUE(top.count("zero.bin") && top.count("empty") && top.count("a"));
}

TEST(FileTreeIso, WriteIsoImageRefusesBadTargets) {
    TempDir dir;
    FileTree tree(nullptr, nullptr);
    ASSERT_TRUE(tree.Create(1, 0, 0, 1, false));
    Listener listener;
    tree.AddListener(&listener);
    // The bad names are an empty one, a different extension, "iso" without its dot and ".iso" not
    // at the end. The empty one is passed as it is, because dir.file would turn it into a path.
    for (const char* target : {"", "x.img", "xiso", "x.iso.bak"})
        EXPECT_EQ(tree.WriteIsoImage(target[0] ? dir.file(target) : "", "V", "a", "b"), E_INVALIDARG) << target;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Create was never called on this tree, so it has nothing to add items to.
    FileTree closed(nullptr, nullptr);
    EXPECT_FALSE(closed.AddItem("/tmp", "tmp", nullptr, 2));
    EXPECT_EQ(closed.GetEN(), EN_INVALID_INPUT_PARAMETER);
}

TEST(FileTreeIso, ACancelledImageLeavesNoFileBehind) {
    TempDir dir;
    WriteFile(dir.file("src/big.bin"), "");
    // Resizing gives the file 3 GiB without writing its contents, which keeps the setup quick and
    // the image long enough to be cancelled. The ull suffix is needed because 3 << 30 doesn't fit
    // an int.
    std::filesystem::resize_file(dir.file("src/big.bin"), 3ull << 30);
    AbortContext context;
    FileTree tree(nullptr, &context);
    ASSERT_TRUE(tree.Create(1, 0, 0, 1, false));
    AddFolder(tree, dir.file("src"));
    // Aborts from inside the progress callback, past 1 percent or about 32 million bytes, so
    // writing has certainly begun.
    struct Aborter : VRX::ReportingObject {
        AbortContext* context;
        void OnProgress(double percent, double) override {
            if (percent > 1) context->Abort();
        }
    } aborter;
    // Must be set before the listener is added, as the callback uses the pointer unchecked.
    aborter.context = &context;
    tree.AddListener(&aborter);
    // An earlier image at the target has to survive the cancel, so the target may be replaced only
    // once the new image is complete.
    WriteFile(dir.file("big.iso"), "the old image");
    EXPECT_EQ(tree.WriteIsoImage(dir.file("big.iso"), "V", "a", "b"), VRX::TASK_STATE_CANCELLED);
    EXPECT_EQ(ReadWholeFile(dir.file("big.iso")), "the old image");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"big.iso", "src"}));
}

TEST(DravixTaskRun, CancelStopsABurnMidwayAndTheTaskIsCancelled) {
    TempDir dir;
    WriteFile(dir.file("src/big.bin"), "");
    std::filesystem::resize_file(dir.file("src/big.bin"), 4ull << 30);
    UseImageDrives("writer:" + dir.file("disc.iso"));
    theDevices().Rescan();
    DravixTaskManager manager(nullptr, "Burn");
    auto* task = new BurnTreeTask(dir.file("src"), DeviceAddress{1, 0, 0, 0});
    // The handler runs while the test thread polls, hence the atomics. writes is raised last, so
    // whoever sees it above 0 also finds done and total filled in.
    struct Watch : CallbackObject {
        std::atomic<int> writes{0};
        std::atomic<int64_t> done{0}, total{0};
        void OnWriteProgress(int64_t doneNow, int64_t totalNow) override
        {
            done = doneNow;
            total = totalNow;
            ++writes;
        }
    } watch;
    manager.AttachReceiver(&watch);
    ASSERT_EQ(manager.AddTask(task, 100, "burn", "burn"), S_OK);
    ASSERT_EQ(manager.Start(), S_OK);
    // The outcome is kept and asserted only after the wait. An ASSERT at this point would leave
    // the test with the burn still running.
    bool writing = WaitUntil([&] { return watch.writes > 0; });
    manager.Cancel();
    ASSERT_EQ(manager.WaitForCompletion(600000), 0);
    ASSERT_TRUE(writing) << "the burn reported no write progress";
    // Four gigabytes take the image drive far longer than a cancel's way
    // to the writer: the burn ends well short of its last byte.
    EXPECT_LT(watch.done, watch.total / 2) << "the burn wrote on after its cancel";
    EXPECT_EQ(task->GetState(), VRX::TASK_STATE_CANCELLED);
    // The writer's disc stays blank: the burn wrote into a temporary file of its own, now gone.
    EXPECT_TRUE(!std::filesystem::exists(dir.file("disc.iso")) || std::filesystem::file_size(dir.file("disc.iso")) == 0u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "src" || entry.path().filename() == "disc.iso") << entry.path();
}

TEST(DravixTaskRun, AFailedBurnIsReportedFailedWithTheLibraryText) {
    TempDir dir;
    MakeDataTree(dir.file("src"));
    // Any content makes the image drive treat its disc as written, which is what the burn must be
    // refused for.
    WriteFile(dir.file("disc.iso"), "already written");
    UseImageDrives("writer:" + dir.file("disc.iso"));
    theDevices().Rescan();
    DravixTaskManager manager(nullptr, "Burn");
    auto* task = new BurnTreeTask(dir.file("src"), DeviceAddress{1, 0, 0, 0});
    ASSERT_EQ(manager.AddTask(task, 100, "burn", "burn"), S_OK);
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(10000), 0);
    // The state is the value Run returned: without a cancel, a failed burn stays E_FAIL.
    EXPECT_EQ(task->GetState(), E_FAIL);
    EXPECT_NE(task->errorLine.find("not blank"), std::string::npos) << task->errorLine;
    EXPECT_NE(task->errorLine.find("EN_INVALID_STATE"), std::string::npos);
}
