/*
 * Checks the list of disc drives and the grabbers it hands out, with image files standing in for
 * the drives. UseImageDrives names the drives and a rescan of the shared list brings them in, so a
 * test that changes them needs a rescan, by itself or through the discovery task. The tests follow
 * a drive from its record to a grabber shared by counted holders, then to device changes handled
 * on another thread and to questions asked on the UI thread. The later ones run several threads at
 * once and order them with flags, promises and bounded waits.
 */
#include "vrx/discdevice/Devices.h"
#include "vrx/discdevice/DravixTask.h"

#include "platform/discdevice/DiscFixtures.h"
#include "platform/ui/Messages.h"
#include "platform/ui/UiDispatcher.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace Dravix;
using namespace discfixtures;

namespace {

// The third number follows the order of the drives given to UseImageDrives: the fixture names the
// reader first and the writer second. A writer that is the sole drive is at 1, 0, 0, 0 instead, as
// the long-name test shows.
constexpr DeviceAddress kReader{1, 0, 0, 0};
constexpr DeviceAddress kWriter{1, 0, 1, 0};

class DevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The question tests need the test's own thread to be the UI thread. The drives are named
        // before the rescan, which replaces what an earlier test left in the shared list.
        ui::SetUiThread();
        UseImageDrives("reader:" + dir.file("disc.cue") + ";writer:" + dir.file("out.bin"));
        theDevices().Rescan();
    }
    TempDir dir;
};

}  // namespace

TEST(DevicesEmpty, NoDrivesGiveAnEmptyListAndNoHandle) {
    UseImageDrives("");
    theDevices().Rescan();
    std::vector<DeviceInfo> all;
    theDevices().GetDevices(all, Devices::AllDrives);
    EXPECT_TRUE(all.empty());
    DeviceInfo info;
    EXPECT_EQ(theDevices().FindDevice(kWriter, info), E_FAIL);
    EXPECT_EQ(theDevices().GetDriveLetter(kWriter), "");
    EXPECT_EQ(theDevices().GetMediaType(kWriter), 0);
    GrabberHolder holder;
    EXPECT_FALSE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    EXPECT_FALSE(holder);
    EXPECT_EQ(theDevices().GetCacheSize(), 0u);  // a drive that does not open leaves nothing behind
}

TEST(DevicesLongName, AnImagePathLongerThanAWindowsPathIsTheDrivesName) {
    TempDir dir;
    // The two names and the extension alone make 200 + 1 + 204 = 405 characters, beyond the 260 of
    // MAX_PATH, so a name cut to that size would not match.
    std::string path = dir.file(std::string(200, 'd') + "/" + std::string(200, 'w') + ".bin");
    UseImageDrives("writer:" + path);
    theDevices().Rescan();
    EXPECT_EQ(theDevices().GetDriveLetter(DeviceAddress{1, 0, 0, 0}), path);
}

TEST_F(DevicesTest, ImageDrivesHaveSensibleRecords) {
    std::vector<DeviceInfo> all, writers, dvdWriters, dvd;
    theDevices().GetDevices(all, Devices::AllDrives);
    theDevices().GetDevices(writers, Devices::OpticalWriters);
    theDevices().GetDevices(dvdWriters, Devices::DvdWriters);
    theDevices().GetDevices(dvd, Devices::DvdDrives);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(writers.size(), 1u);
    EXPECT_TRUE(dvdWriters.empty());
    ASSERT_EQ(dvd.size(), 1u);
    EXPECT_EQ(dvd[0].address, kReader);

    const DeviceInfo& w = writers[0];
    EXPECT_EQ(w.address, kWriter);
    EXPECT_EQ(w.strDriveLetter, dir.file("out.bin"));
    EXPECT_EQ(w.strDisplayName, "(" + dir.file("out.bin") + ") Melodara Image Writer");
    EXPECT_EQ(w.strRevision, "1.0");
    EXPECT_TRUE(w.flags[DeviceInfo::CdrWrite]);
    EXPECT_TRUE(w.flags[DeviceInfo::BupSupported]);
    // Probing steps down the writer's speeds: 7056, 5292, 3528, 1764 KB/s.
    EXPECT_EQ(w.writeSpeeds, (std::vector<DWORD>{7056, 5292, 3528, 1764}));
    EXPECT_TRUE(w.readSpeeds.empty());
    EXPECT_TRUE(all[0].writeSpeeds.empty());  // a reader is not probed

    DeviceAddress found;
    EXPECT_TRUE(theDevices().FindAddressByDrive(dir.file("out.bin"), found));
    EXPECT_EQ(found, kWriter);
    // One character longer than a listed path: the match has to be exact and not by prefix.
    EXPECT_FALSE(theDevices().FindAddressByDrive(dir.file("out.bin2"), found));
    EXPECT_EQ(theDevices().GetMediaType(kWriter), DRAVIX_MEDIA_CDRW);
}

TEST_F(DevicesTest, HoldersShareOneGrabberUntilTheLastLetsGo) {
    {
        GrabberHolder one, two;
        ASSERT_TRUE(theDevices().GetGrabber(kWriter, one, nullptr, nullptr));
        ASSERT_TRUE(theDevices().GetGrabber(kWriter, two, nullptr, nullptr));
        // A second request for the same drive gives the same object and raises its count, while
        // the cache still holds one entry. When the inner scope ends both holders, that entry goes
        // too.
        EXPECT_EQ(one.Get(), two.Get());
        EXPECT_EQ(one->GetRefCount(), 2);
        EXPECT_EQ(theDevices().GetCacheSize(), 1u);
        EXPECT_EQ(one->GetDeviceInfo().strDriveLetter, dir.file("out.bin"));
    }
    EXPECT_EQ(theDevices().GetCacheSize(), 0u);
}

TEST_F(DevicesTest, HolderLendsItsAbortContextAndReceiverForItsLifetime) {
    AbortContext own, task;
    GrabberHolder first;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, first, nullptr, &own));
    BurnerGrabberEx* g = first.Get();
    struct Counter : CallbackObject {
        int writes = 0;
        void OnWriteProgress(int64_t, int64_t) override { ++writes; }
    } receiver;
    {
        GrabberHolder second;
        ASSERT_TRUE(theDevices().GetGrabber(kWriter, second, &receiver, &task));
        // While the second holder lives, its context and receiver take the place of the first
        // one's on the shared grabber. g stays valid after the inner scope because the first
        // holder still keeps it.
        EXPECT_EQ(g->GetAbortContext(), &task);
        int64_t total = 10, done = 5;
        // Event 12 reaches OnWriteProgress. Sent once inside the scope and once after it, it must
        // raise writes to 1 and then leave it there.
        g->DispatchEvent(12, &total, &done);
        EXPECT_EQ(receiver.writes, 1);
    }
    EXPECT_EQ(g->GetAbortContext(), &own);
    int64_t total = 10, done = 7;
    g->DispatchEvent(12, &total, &done);
    EXPECT_EQ(receiver.writes, 1);
}

TEST_F(DevicesTest, ChangesReQueryRescanOnceAndCloseRemovedDrives) {
    int scans = theDevices().GetScanCount();
    theDevices().OnDriveArrival("/dev/sr7");
    theDevices().OnDriveArrival("/dev/sr8");
    theDevices().OnDevNodesChanged();
    theDevices().WaitForChanges();
    EXPECT_GE(theDevices().GetScanCount(), scans + 1);
    EXPECT_LE(theDevices().GetScanCount(), scans + 3);  // one per batch; the thread may take them in parts

    GrabberHolder holder;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    scans = theDevices().GetScanCount();
    theDevices().OnMediaArrival(dir.file("out.bin"));
    theDevices().OnMediaArrival("/dev/not-listed");
    theDevices().WaitForChanges();
    EXPECT_EQ(theDevices().GetScanCount(), scans);  // re-queried in place
    EXPECT_TRUE(holder->IsOpen());

    theDevices().OnDriveRemoval(dir.file("out.bin"));
    theDevices().WaitForChanges();
    // The removal closes the grabber, yet the object stays as long as its holder does. The next
    // request gets a new one, so the cache counts two: the closed one and the fresh one.
    EXPECT_FALSE(holder->IsOpen());
    GrabberHolder fresh;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, fresh, nullptr, nullptr));
    EXPECT_NE(fresh.Get(), holder.Get());
    EXPECT_EQ(theDevices().GetCacheSize(), 2u);
}

TEST_F(DevicesTest, EnsureBlankDiscAsksThenErasesAWrittenDisc) {
    WriteFile(dir.file("out.bin"), std::string(4096, 'd'));  // a data disc in the writer
    std::vector<UINT> asked;
    int answer = IDCANCEL;
    // The answer is captured by reference, so changing the variable between calls changes what the
    // box returns.
    SetDiscMessageBox([&](UINT id, UINT) { asked.push_back(id); return answer; });
    GrabberHolder holder;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    // Starts as true, so the false after the cancel must have been written by the call.
    bool agreed = true;
    EXPECT_EQ(holder->EnsureBlankDisc(true, false, &agreed, true, false), 0x41306);
    EXPECT_FALSE(agreed);
    EXPECT_EQ(asked, (std::vector<UINT>{30020}));
    answer = IDOK;
    // Asking and erasing are separate calls here: consent gives 0 and sets agreed with all 4096
    // bytes still there, and the later call with the first flag false and the second true empties
    // the file.
    EXPECT_EQ(holder->EnsureBlankDisc(true, false, &agreed, true, false), 0);
    EXPECT_TRUE(agreed);
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.bin")), 4096u);  // the caller erases with a second call
    EXPECT_EQ(holder->EnsureBlankDisc(false, true, nullptr, true, false), 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.bin")), 0u);
    EXPECT_TRUE(holder->IsDiscEmpty());
    // A blank disc needs no question.
    asked.clear();
    EXPECT_EQ(holder->EnsureBlankDisc(true, false, &agreed, true, false), 0);
    EXPECT_TRUE(asked.empty());
    // A full erase erases at once, without asking.
    WriteFile(dir.file("out.bin"), "x");
    EXPECT_EQ(holder->EnsureBlankDisc(true, false, &agreed, false, false), 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.bin")), 0u);
    // The box refers to local variables that end with this test, so it must be taken out before
    // they do.
    SetDiscMessageBox(nullptr);
}

TEST_F(DevicesTest, EnsureBlankDiscWithoutADiscAsksToInsertOne) {
    GrabberHolder holder;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    ASSERT_TRUE(holder->Eject());
    std::vector<UINT> asked;
    // The id is stored before the answer is chosen: the first question finds a size of 1 and gets
    // retry, the second a size of 2 and gets cancel. The drive is still empty on the retry, so the
    // same question comes again.
    SetDiscMessageBox([&](UINT id, UINT) { asked.push_back(id); return asked.size() < 2 ? IDRETRY : IDCANCEL; });
    EXPECT_EQ(holder->EnsureBlankDisc(true, false, nullptr, true, false), 0x41306);
    EXPECT_EQ(asked, (std::vector<UINT>{30066, 30066}));
    SetDiscMessageBox(nullptr);
    // A reader's disc cannot be erased.
    WriteFile(dir.file("disc.cue"), "");
    GrabberHolder reader;
    ASSERT_TRUE(theDevices().GetGrabber(kReader, reader, nullptr, nullptr));
    EXPECT_FALSE(reader->Erase(1));
    EXPECT_EQ(reader->GetEN(), EN_SCSI_DEVICE_INVALID_TYPE);
}

TEST_F(DevicesTest, TheDiscoveryTaskFillsTheListOnTheWorker) {
    // Rescan is not called here. The list still holds the fixture's two drives until the task
    // runs, so finding one drive afterwards is the task's work.
    UseImageDrives("writer:" + dir.file("only.bin"));
    DravixTaskManager manager(nullptr, "TaskManager-FindDevices");
    auto* task = new TaskFindDevices(theDevices());
    ASSERT_EQ(manager.AddTask(task, 100, "find", "find"), S_OK);
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(10000), 0);
    // The manager was given the raw pointer and the test does not delete it; the state is read
    // after the wait and while the manager is still in scope.
    EXPECT_EQ(task->GetState(), S_OK);
    std::vector<DeviceInfo> all;
    theDevices().GetDevices(all, Devices::AllDrives);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].strDriveLetter, dir.file("only.bin"));
}

// Runs fn on a worker while this (UI) thread runs what the worker sends it.
template <typename F>
auto OnWorker(F fn) {
    // The worker may be waiting for a question to be answered on this thread, so a plain get()
    // could block both for good. Polling keeps the queue moving until the result is ready.
    auto result = std::async(std::launch::async, fn);
    bool done = WaitUntil([&] {
        ui::DispatchPending();
        return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    });
    EXPECT_TRUE(done) << "the worker did not end";
    return result.get();
}

TEST_F(DevicesTest, DiscQuestionsRunOnTheUiThreadWithoutTheGrabberLock) {
    WriteFile(dir.file("out.bin"), std::string(4096, 'd'));
    GrabberHolder holder;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    BurnerGrabberEx* g = holder.Get();
    bool onUiThread = false, lockFree = false;
    SetDiscMessageBox([&](UINT, UINT) {
        onUiThread = ui::IsUiThread();
        // Another thread (a device change, a drive list call) gets the drive meanwhile.
        std::thread other([&] {
            // TryLock does not wait, so a lock kept during the question makes the test fail and
            // not hang. The join comes before the box returns, so lockFree is settled when the
            // test reads it.
            lockFree = g->GetLock().TryLock();
            if (lockFree) g->GetLock().Unlock();
        });
        other.join();
        return IDOK;
    });
    bool agreed = false;
    EXPECT_EQ(OnWorker([&] { return g->EnsureBlankDisc(true, false, &agreed, true, false); }), 0);
    EXPECT_TRUE(agreed);
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(lockFree);
    SetDiscMessageBox(nullptr);
}

TEST_F(DevicesTest, AQuestionOfAnAbandonedRunIsDroppedAsCancel) {
    GrabberHolder holder;
    AbortContext context;
    auto run = std::make_shared<VRX::RunControl>();
    run->abandoned = true;
    context.SetRunControl(run);
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, &context));
    // An empty drive makes EnsureBlankDisc ask for a disc, which from a worker means waiting for
    // the UI thread.
    ASSERT_TRUE(holder->Eject());
    int asked = 0;
    SetDiscMessageBox([&](UINT, UINT) { ++asked; return IDRETRY; });
    // Nothing runs the UI thread's queue: only the abandon flag ends the wait.
    auto result = std::async(std::launch::async, [&] { return holder->EnsureBlankDisc(true, false, nullptr, true, false); });
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0x41306);
    // Runs the queue late: a question still left in it would now be asked and counted, so 0 shows
    // that it was dropped and not just left waiting.
    ui::DispatchPending();
    EXPECT_EQ(asked, 0);
    SetDiscMessageBox(nullptr);
}

TEST(DravixTaskManagerRun, TasksLendTheirRunToTheAbortContext) {
    DravixTaskManager manager(nullptr, "Run");
    struct Idle : DravixTask {
        HRESULT Run() override { return S_OK; }
    };
    auto* task = new Idle;
    // A task has no abandon flag until AddTask gives it one. The manager is not started here, so
    // adding alone has to be enough, and the flag begins as false.
    EXPECT_EQ(task->GetAbortContext().GetAbandonFlag(), nullptr);
    ASSERT_EQ(manager.AddTask(task, 100, "", ""), S_OK);
    ASSERT_NE(task->GetAbortContext().GetAbandonFlag(), nullptr);
    EXPECT_FALSE(*task->GetAbortContext().GetAbandonFlag());
}

TEST_F(DevicesTest, ReleaseAndGetGrabberOnManyThreadsKeepOneLiveGrabber) {
    std::vector<std::thread> users;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        users.emplace_back([&] {
            // Four threads make 800 requests in all, and each holder is let go before the next
            // round. The count can thus fall to 0 while another thread is asking, which is the
            // moment the test is after.
            for (int i = 0; i < 200; ++i) {
                GrabberHolder holder;
                if (!theDevices().GetGrabber(kWriter, holder, nullptr, nullptr) || holder->GetRefCount() < 1) ++failures;
            }
        });
    for (std::thread& t : users) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(theDevices().GetCacheSize(), 0u);
}

TEST_F(DevicesTest, AbortWhileAnotherThreadClosesAndReopens) {
    GrabberHolder holder;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    BurnerGrabberEx* g = holder.Get();
    std::atomic<bool> stop{false};
    // Abort is called without pause, so it can fall at any point of the closing and opening below,
    // even while the drive is closed. The holder keeps g valid throughout.
    std::thread aborter([&] {
        while (!stop) g->Abort();
    });
    for (int i = 0; i < 300; ++i) {
        g->Close();
        ASSERT_TRUE(g->Open(kWriter, DRAVIX_OPEN_USE, false));
    }
    stop = true;
    aborter.join();
    // With the aborter joined, no earlier abort may stick: the reopened drive has to answer.
    EXPECT_TRUE(g->TestUnitReady());
}

TEST_F(DevicesTest, AListLetGoDuringABatchLivesUntilTheBatchEnds) {
    // Holds the change thread inside its scan: the callback reports that it was entered and then
    // waits for open. It is declared before the list, which keeps a pointer to it, and so lives
    // longer.
    struct Gate : CallbackObject {
        std::atomic<bool> entered{false}, open{false};
        void OnDeviceFound(void*) override {
            entered = true;
            WaitUntil([this] { return open.load(); });
        }
    } gate;
    std::shared_ptr<Devices> list = Devices::Create(&gate);
    std::weak_ptr<Devices> watch = list;
    list->OnDevNodesChanged();
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
    list.reset();  // the change thread is inside the rescan
    // The test's own reference is gone, so the change thread is what keeps the object alive. Once
    // the gate opens and the batch is through, the last wait sees that reference go as well.
    EXPECT_FALSE(watch.expired());
    gate.open = true;
    EXPECT_TRUE(WaitUntil([&] { return watch.expired(); }));
}

namespace {

// One look-up of the list, by the kind of look-up (0 to 4); the writer is
// the drive at writerPath. True when it saw the whole list.
bool LooksUpTheWholeList(int kind, const std::string& writerPath) {
    // The fixture lists the reader first and the writer second, so a list half filled by a scan
    // would lack the writer. Kind 0 notices by the size, the others because they ask for the
    // writer.
    switch (kind) {
    case 0: {
        std::vector<DeviceInfo> all;
        theDevices().GetDevices(all, Devices::AllDrives);
        return all.size() == 2;
    }
    case 1: {
        DeviceInfo writer;
        return SUCCEEDED(theDevices().FindDevice(kWriter, writer));
    }
    case 2: {
        DeviceAddress found;
        return theDevices().FindAddressByDrive(writerPath, found) && found == kWriter;
    }
    case 3:
        return theDevices().GetDriveLetter(kWriter) == writerPath;
    default: {
        DeviceInfo last;
        return theDevices().GetLastAppended(kWriter, last);
    }
    }
}

// Reads the list on two threads, each many times and until stop, by each
// kind of look-up in turn (each the first after a pause, so that it meets
// a rescan in its midst): true when both got the whole list every time,
// within the bound; reads counts the look-ups. Then release runs (it frees
// what a read may still wait for) and the readers are joined.
bool TwoThreadsReadTheWholeList(const std::string& writerPath, const std::atomic<bool>& stop,
                                const std::function<void()>& release = [] {}, std::atomic<int>* reads = nullptr) {
    std::atomic<int> done{0}, partial{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 2; ++t)
        readers.emplace_back([&] {
            // At least 50 rounds, which is 10 of each kind, and more until stop is set. With stop
            // true from the start, each thread makes exactly 50.
            for (int i = 0; i < 50 || !stop; ++i) {
                if (!LooksUpTheWholeList(i % 5, writerPath)) ++partial;
                if (reads) ++*reads;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++done;
        });
    // The result is fixed before release runs, so a read that gets through only because of release
    // still counts as late. Release has to come before the joins, which would otherwise wait for a
    // stuck reader, and partial is read once no reader can change it.
    const bool inTime = WaitUntil([&] { return done == 2; });
    release();
    for (std::thread& t : readers) t.join();
    return inTime && partial == 0;
}

}  // namespace

// A job holds its drive's grabber for its whole length (a burn: minutes). A
// device change meanwhile waits for the job without holding the list, which
// every thread can still read, and is handled once the job ends.
TEST_F(DevicesTest, TheListStaysReadableWhileAJobHoldsItsDrive) {
    GrabberHolder holder;
    ASSERT_TRUE(theDevices().GetGrabber(kWriter, holder, nullptr, nullptr));
    std::promise<void> jobEnd;
    std::atomic<bool> jobRunning{false};
    // The job keeps the grabber's lock until the promise is fulfilled. jobRunning is set under
    // that lock, so once it is seen, the lock is held before any change is reported.
    std::thread job([&, end = jobEnd.get_future()] {
        CAutoLock call(holder->GetLock());
        jobRunning = true;
        end.wait();
    });
    ASSERT_TRUE(WaitUntil([&] { return jobRunning.load(); }));
    const int scans = theDevices().GetScanCount();
    theDevices().OnMediaArrival(dir.file("out.bin"));
    theDevices().OnDevNodesChanged();
    const std::atomic<bool> stop{true};
    ASSERT_TRUE(TwoThreadsReadTheWholeList(dir.file("out.bin"), stop, [&] {
        // This runs after the reads but before the job ends, when the reported changes must still
        // be waiting.
        EXPECT_EQ(theDevices().GetScanCount(), scans) << "no drive is queried while a job runs on one";
        jobEnd.set_value();
        job.join();
    })) << "a read of the list waited for the job";
    theDevices().WaitForChanges();
    // The media arrival re-queries its drive without a scan, so of the two changes just the
    // device-node change adds to the count.
    EXPECT_EQ(theDevices().GetScanCount(), scans + 1);
}

// Two threads read the list while a third rescans it, by every look-up
// many times: every read sees the whole list, never one a scan is filling.
TEST_F(DevicesTest, ReadersSeeTheWholeListWhileAThirdThreadRescans) {
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread scanner([&] {
        // A pause between scans lets the readers have the list now and then.
        for (int i = 0; i < 30 || reads < 200; ++i) {
            theDevices().Rescan();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop = true;
    });
    const bool whole = TwoThreadsReadTheWholeList(dir.file("out.bin"), stop, [] {}, &reads);
    scanner.join();
    EXPECT_TRUE(whole);
}
