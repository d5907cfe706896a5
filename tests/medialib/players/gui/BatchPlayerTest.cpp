/*
 * Plays lists of segments through CDSLibBatchPlayer in a real window: a worker thread advances
 * from segment to segment while the test's thread pumps messages and gives commands. The fixture
 * records the segment indexes reported to its callback, under a mutex because the worker calls it
 * too. The tests follow playing, switching, pausing, stopping and seeking, and check positions in
 * list time, the refusal of edits and how the worker ends. The last two set commands against
 * running advances and against a callback that calls back into the player.
 */
#include "PlayerWindow.h"
#include "medialib/DSLibBatchPlayer.h"
#include "platform/com/ComPtr.h"
#include "platform/win/WideText.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr LONGLONG kSecond = 10'000'000;

// Ends the program with a message when it is not dismissed within the
// bound: a deadlocked call would otherwise hold the test until its timeout.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds bound, const char* what)
        : m_thread([this, bound, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // The predicate is tested before waiting and again at the timeout, so a dismissal
              // that comes before the thread gets here is not lost.
              if (!m_done.wait_for(lock, bound, [this] { return m_dismissed; })) {
                  std::fprintf(stderr, "%s did not return within %lld ms\n", what, (long long)bound.count());
                  // The thread being watched is the one that is stuck, so it could not report a
                  // failed check; ending the process is what gets the message out.
                  std::abort();
              }
          })
    {
    }
    // Joins after dismissing, so the thread has finished with the mutex and the condition before
    // they are destroyed.
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dismissed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_dismissed = false;
    // Declared last, because the thread starts in the initialiser list and at once uses the
    // members above, which must exist by then.
    std::thread m_thread;
};

// A segment callback that, on the worker's thread, keeps asking the player
// for its current segment until a while after a stop began (at most 5 s).
struct ReenteringCallback {
    // Not owned; the player must outlive the calls made through it.
    CDSLibBatchPlayer* player;
    std::thread::id commandThread;
    std::atomic<bool> entered{false};
    std::atomic<bool> stopping{false};
    std::atomic<int> answered{0};

    static int Call(int, void* data)
    {
        using namespace std::chrono;
        auto* self = static_cast<ReenteringCallback*>(data);
        // A call on the test's own thread returns at once. Looping there would hold up the very
        // thread that has to give the Stop.
        if (std::this_thread::get_id() == self->commandThread)
            return 0;
        self->entered = true;
        auto end = steady_clock::now() + seconds(5);
        std::optional<steady_clock::time_point> stopSeen;
        while (steady_clock::now() < end) {
            int index = -1;
            self->player->GetCurrentSegment(&index);
            // Counted after the call has returned, so a call that blocks adds nothing.
            ++self->answered;
            // Notes when the stop was first seen; the loop then goes on for another 300 ms, so
            // that its calls overlap the Stop in progress.
            if (self->stopping && !stopSeen)
                stopSeen = steady_clock::now();
            if (stopSeen && steady_clock::now() - *stopSeen > milliseconds(300))
                break;
            std::this_thread::sleep_for(milliseconds(5));
        }
        return 0;
    }
};

class BatchPlayerTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        PlayerWindowTest::SetUp();
        LONG leftTop[2] = {0, 0}, size[2] = {kPlayerWidth, kPlayerHeight};
        player = std::make_unique<CDSLibBatchPlayer>(owner, nullptr, leftTop, size);
        player->SetSegmentCallback(&BatchPlayerTest::OnSegment, this);
    }
    void TearDown() override
    {
        // Destroyed before the base class tears down the window it was created with, and while the
        // members used by OnSegment still exist.
        player.reset();
        PlayerWindowTest::TearDown();
    }

    static int OnSegment(int index, void* data)
    {
        auto* self = static_cast<BatchPlayerTest*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->segments.push_back(index);
        return 0;
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker may still
    // be appending.
    std::vector<int> Segments()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return segments;
    }
    // A negative time is passed as null, which leaves that end to the file; 0 is passed on as a
    // real time.
    void Add(const char* file, LONGLONG start = -1, LONGLONG stop = -1)
    {
        ASSERT_EQ(S_OK, player->AddSegment(start >= 0 ? &start : nullptr, stop >= 0 ? &stop : nullptr,
                                           ToWideText(VideoFile(file)).c_str(), nullptr));
    }
    // Pumps the UI until the worker has ended (at most the bound).
    bool WaitForWorkerEnd(int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 50) {
            if (!player->IsRunning())
                return true;
            // Messages have to keep flowing while waiting, so the time is spent in pumps of 50 ms
            // and not in one sleep.
            pump(50);
        }
        return false;
    }
    IDSLibBaseControls* PlayerControls()
    {
        IDSLibBaseControls* controls = nullptr;
        player->GetUniPlayer()->NonDelegatingQueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&controls));
        return controls;
    }
    IBaseFilter* FileSource()
    {
        ComPtr<IBaseFilter> filter;
        player->GetUniPlayer()->GetGraph().GetFilterGraph()->FindFilterByName(u"File Source", filter.Put());
        return filter.Get(); // the graph keeps its reference
    }

    std::unique_ptr<CDSLibBatchPlayer> player;
    std::mutex mutex;
    std::vector<int> segments;
};

TEST_F(BatchPlayerTest, TwoFilesPlayToTheEndInListTimeWithOneCallbackPerSwitch)
{
    Add("xvid.avi");
    Add("mpeg1.mpg");
    LONGLONG total = 0;
    ASSERT_EQ(S_OK, player->GetTotalDuration(&total));
    EXPECT_NEAR(4.0, double(total) / kSecond, 0.2);
    ASSERT_EQ(S_OK, player->Play());
    LONGLONG latest = 0, position = 0;
    bool backwards = false;
    for (int waited = 0; waited < 15000 && player->IsRunning(); waited += 100) {
        pump(100);
        if (player->GetPosition(&position) == S_OK) {
            // The allowance is 0.2 s: after 2.0 s, an answer of 1.9 s passes and one of 1.7 s
            // counts as going backwards.
            backwards |= position + kSecond / 5 < latest; // a switch may answer a frame late
            latest = std::max(latest, position);
        }
    }
    EXPECT_FALSE(player->IsRunning());
    EXPECT_EQ(E_FAIL, player->GetWorkerResult()); // the advance after the last segment
    EXPECT_FALSE(backwards);
    EXPECT_GT(latest, 3 * kSecond); // well into the second file, in list time
    EXPECT_EQ((std::vector<int>{0, 1}), Segments());
    OAFilterState state = -1;
    PlayerControls()->GetState(&state);
    EXPECT_EQ(State_Stopped, state);
}

TEST_F(BatchPlayerTest, TwoSegmentsOfOneFileOnlySeek)
{
    Add("xvid.avi", 0, kSecond);
    Add("xvid.avi", kSecond, 2 * kSecond);
    ASSERT_EQ(S_OK, player->Play());
    // Read after Play, which has opened the first segment's file by then.
    IBaseFilter* first = FileSource();
    ASSERT_NE(nullptr, first);
    for (int waited = 0; waited < 8000 && Segments().size() < 2; waited += 50)
        pump(50);
    // The same pointer after the second callback shows that the source filter was kept and the
    // second segment reached by seeking in it.
    EXPECT_EQ(first, FileSource());
    EXPECT_TRUE(WaitForWorkerEnd(8000));
    EXPECT_EQ((std::vector<int>{0, 1}), Segments());
}

TEST_F(BatchPlayerTest, AOneSegmentListEndsItsWorkerWithTheGraphStopped)
{
    Add("xvid.avi", 0, kSecond);
    ASSERT_EQ(S_OK, player->Play());
    ASSERT_TRUE(WaitForWorkerEnd(8000));
    // E_FAIL is the normal end here: there is no segment left to advance to.
    EXPECT_EQ(E_FAIL, player->GetWorkerResult());
    OAFilterState state = -1;
    PlayerControls()->GetState(&state);
    EXPECT_EQ(State_Stopped, state);
    EXPECT_EQ(0, player->GetPlayState());
}

TEST_F(BatchPlayerTest, TheListCannotChangeWhilePlayingOrPaused)
{
    Add("xvid.avi");
    // The play state is -1 before anything has been opened, 1 when paused and 0 once stopped.
    EXPECT_EQ(-1, player->GetPlayState());
    ASSERT_EQ(S_OK, player->Play());
    LONGLONG file = kSecond;
    // No such file is needed: the duration is passed along, and the segment is cleared again
    // without being played.
    const WCHAR* path = u"/any.avi";
    EXPECT_EQ(E_FAIL, player->AddSegment(nullptr, nullptr, path, &file));
    EXPECT_EQ(E_FAIL, player->ClearSegments());
    pump(300);
    ASSERT_TRUE(SUCCEEDED(player->Pause()));
    EXPECT_EQ(1, player->GetPlayState());
    EXPECT_EQ(E_FAIL, player->AddSegment(nullptr, nullptr, path, &file));
    EXPECT_EQ(E_FAIL, player->ClearSegments());
    EXPECT_EQ(S_OK, player->Stop());
    EXPECT_EQ(S_OK, player->AddSegment(nullptr, nullptr, path, &file));
    EXPECT_EQ(S_OK, player->ClearSegments());
    int count = -1;
    EXPECT_EQ(E_FAIL, player->GetSegmentCount(&count));
}

TEST_F(BatchPlayerTest, StopReturnsAtOnceAndSetPositionOpensTheSegmentOfTheTime)
{
    Add("xvid.avi");
    Add("mpeg1.mpg");
    LONGLONG total = 0;
    player->GetTotalDuration(&total);
    // The total is the first time outside the list, so the last valid one is a unit less.
    EXPECT_EQ(E_INVALIDARG, player->SetPosition(total));
    ASSERT_EQ(S_OK, player->SetPosition(total - kSecond)); // inside the last segment, stopped: paused there
    EXPECT_EQ(1, player->GetPlayState());
    int current = -1;
    player->GetCurrentSegment(&current);
    EXPECT_EQ(1, current);
    ASSERT_EQ(S_OK, player->Play());
    pump(300);
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(S_OK, player->Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(1500));
    EXPECT_FALSE(player->IsRunning());
    LONGLONG position = -1;
    // Once stopped, the call answers 1, which is S_FALSE, and writes 0 over the -1.
    EXPECT_EQ(1, player->GetPosition(&position));
    EXPECT_EQ(0, position);
}

// Commands land around automatic advances between short segments of two
// files: every Stop returns and the player stays usable.
TEST_F(BatchPlayerTest, StopAndSetPositionRacingAnAdvanceNeverDeadlock)
{
    // Each piece is the half second from 0.5 to 1 s, so the list lasts 2 s and neighbouring pieces
    // come from different files.
    for (const char* file : {"xvid.avi", "mpeg1.mpg", "xvid.avi", "mpeg1.mpg"})
        Add(file, kSecond / 2, kSecond);
    // The fixed seed gives the same series of pauses and targets in each run; only the thread
    // timing varies.
    std::mt19937 random(7);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(SUCCEEDED(player->Play()));
        // Pauses of 300 to 699 ms fall on both sides of the first switch, due after about 500 ms
        // of play.
        pump(300 + int(random() % 400));
        // Aims at the middle of a segment: 0.25, 0.75, 1.25 or 1.75 s in list time. The result is
        // not checked, only that the call returns.
        player->SetPosition(LONGLONG(random() % 4) * kSecond / 2 + kSecond / 4);
        pump(int(random() % 300));
        EXPECT_EQ(S_OK, player->Stop()); // a deadlock would hold it for good
        EXPECT_FALSE(player->IsRunning());
    }
}

// The worker's segment callback calls the player while a Stop comes in
// from the UI thread: the Stop returns and the callback's calls are answered.
TEST_F(BatchPlayerTest, StopWhileTheWorkersCallbackCallsThePlayerReturns)
{
    Add("xvid.avi", 0, kSecond / 2);
    Add("mpeg1.mpg", 0, kSecond / 2);
    ReenteringCallback callback{player.get(), std::this_thread::get_id()};
    // Replaces the fixture's recorder, so Segments() stays without entries from here on.
    player->SetSegmentCallback(&ReenteringCallback::Call, &callback);
    ASSERT_EQ(S_OK, player->Play());
    for (int waited = 0; waited < 8000 && !callback.entered; waited += 20)
        pump(20);
    ASSERT_TRUE(callback.entered);
    int before = callback.answered;
    {
        // The 10 s exceed the 5 s after which the callback gives up by itself, so a Stop that only
        // waits for the callback to finish is not taken for a deadlock.
        Watchdog watchdog(std::chrono::seconds(10), "Stop during a re-entering segment callback");
        callback.stopping = true;
        EXPECT_EQ(S_OK, player->Stop());
    }
    // At least one call into the player returned after the count was taken, so the callback was
    // not shut out while Stop was under way.
    EXPECT_GT(callback.answered, before);
    EXPECT_FALSE(player->IsRunning());
    // The callback data is a local that dies before the fixture's player does, so the player must
    // let go of it first.
    player->SetSegmentCallback(nullptr, nullptr);
}

} // namespace
