/*
 * Exercises a list of file pieces that maps list time to file time and back, with no window or
 * playback. Each test opens a COM apartment and starts with an empty list; most add pieces with a
 * given duration, and one leaves the durations to be found from fixture files. The last two tests
 * call AddSegment on one thread and the look-ups on another: the first hunts for half-added
 * segments, the second uses a subclass whose analysis blocks on a flag to show that look-ups are
 * still answered meanwhile.
 */
#include "medialib/DSLibSegmentsControl.h"
#include "platform/com/Apartment.h"
#include "platform/com/TaskMemory.h"
#include "platform/win/WideText.h"
#include "support/VideoFixtures.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Times count units of 100 ns, so the start of 1 s below is 10,000,000.
constexpr LONGLONG kSecond = 10'000'000;

class SegmentsControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        UseProgramModules();
    }
    void TearDown() override { CoUninitialize(); }

    // Three pieces: 1-3 s and 0-2 s of a 4-s file, the whole of a 5-s one.
    void AddThree()
    {
        LONGLONG file = 4 * kSecond, other = 5 * kSecond;
        LONGLONG s1 = kSecond, e1 = 3 * kSecond, e2 = 2 * kSecond;
        // The pieces last 2, 2 and 5 s and so take the list times 0-2, 2-4 and 4-9 s. A null start
        // means the file's beginning and a null stop its end.
        ASSERT_EQ(S_OK, list.AddSegment(&s1, &e1, u"/a.avi", &file));
        ASSERT_EQ(S_OK, list.AddSegment(nullptr, &e2, u"/a.avi", &file));
        ASSERT_EQ(S_OK, list.AddSegment(nullptr, nullptr, u"/b.avi", &other));
    }

    // Declared before the list, which is given its address, so it is built first and destroyed
    // last.
    DSLibLog log;
    CDSLibSegmentsControl list{nullptr, nullptr, &log};
};

TEST_F(SegmentsControlTest, FindSegmentAtAndToListTimeMapTheTimeline)
{
    int index = -1;
    LONGLONG position = 0;
    // An empty list fails with E_FAIL, whereas a time outside a filled one gives E_INVALIDARG.
    EXPECT_EQ(E_FAIL, list.FindSegmentAt(0, &index, &position));
    AddThree();
    struct Case {
        LONGLONG listTime;
        HRESULT result;
        int index;
        LONGLONG filePosition;
    };
    // A boundary belongs to the piece that starts there. List time 2 s is piece 1 at file time 0;
    // one unit earlier is still piece 0, at 3 s less one unit, because that piece begins 1 s into
    // its file.
    const Case cases[] = {
        {0, S_OK, 0, kSecond},
        {2 * kSecond - 1, S_OK, 0, 3 * kSecond - 1},
        {2 * kSecond, S_OK, 1, 0},
        {4 * kSecond - 1, S_OK, 1, 2 * kSecond - 1},
        {4 * kSecond, S_OK, 2, 0},
        {9 * kSecond - 1, S_OK, 2, 5 * kSecond - 1},
        {9 * kSecond, E_INVALIDARG, -1, 0}, // the total
        {-1, E_INVALIDARG, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listTime);
        index = -1;
        position = 0;
        ASSERT_EQ(c.result, list.FindSegmentAt(c.listTime, &index, &position));
        // Outputs are compared on success only, so the -1 and 0 in the failing rows claim nothing
        // about what a failed call leaves behind.
        if (c.result != S_OK)
            continue;
        EXPECT_EQ(c.index, index);
        EXPECT_EQ(c.filePosition, position);
        // The inverse has to give the same list time back: piece 2 at file time 0 returns 4 s, the
        // length of the two pieces before it.
        LONGLONG back = -1;
        ASSERT_EQ(S_OK, list.ToListTime(index, position, &back));
        EXPECT_EQ(c.listTime, back);
    }
    EXPECT_EQ(E_POINTER, list.FindSegmentAt(0, nullptr, nullptr));
    LONGLONG out = 0;
    EXPECT_EQ(E_INVALIDARG, list.ToListTime(3, 0, &out));
    LONGLONG total = 0;
    ASSERT_EQ(S_OK, list.GetTotalDuration(&total));
    EXPECT_EQ(9 * kSecond, total);
}

TEST_F(SegmentsControlTest, SegmentsOfOneFileShareTheOpenMarkAndTheKnownDuration)
{
    AddThree();
    // This is the duration of the whole file, 4 s, not the 2 s of either piece cut from it; a path
    // that is not in the list gives -1.
    EXPECT_EQ(4 * kSecond, list.FindKnownDuration(u"/a.avi"));
    EXPECT_EQ(-1, list.FindKnownDuration(u"/c.avi"));
    // The mark is set through piece 1 but goes by file: piece 0 has the same path and shows it
    // too, while piece 2 stays unmarked.
    ASSERT_EQ(S_OK, list.MarkFileOpen(1));
    BYTE open[3] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(S_OK, list.IsFileOpen(i, &open[i]));
    EXPECT_EQ(1, open[0]);
    EXPECT_EQ(1, open[1]);
    EXPECT_EQ(0, open[2]);
    EXPECT_EQ(E_INVALIDARG, list.MarkFileOpen(3));
    EXPECT_EQ(E_POINTER, list.IsFileOpen(0, nullptr));
    // A stop not after the start plays the whole file.
    LONGLONG file = 4 * kSecond, start = 3 * kSecond, stop = kSecond;
    ASSERT_EQ(S_OK, list.AddSegment(&start, &stop, u"/a.avi", &file));
    EXPECT_EQ(0, list.GetStart(3));
    EXPECT_EQ(4 * kSecond, list.GetStop(3));
    // With four segments in the list, index 4 is one past the end and answers -2.
    EXPECT_EQ(-2, list.GetStart(4));
    WCHAR* path = nullptr;
    LONGLONG s = 0, e = 0;
    // The path handed out belongs to the caller, who frees it with CoTaskMemFree.
    ASSERT_EQ(S_OK, list.GetSegment(2, &s, &e, &path));
    EXPECT_EQ(WideString(u"/b.avi"), WideString(path));
    CoTaskMemFree(path);
}

TEST_F(SegmentsControlTest, TheEditLockRefusesChangesAndAnEmptyListCountsZero)
{
    int count = -1;
    // The call fails on an empty list but still writes the count, turning the -1 into 0.
    EXPECT_EQ(E_FAIL, list.GetSegmentCount(&count));
    EXPECT_EQ(0, count);
    LONGLONG file = kSecond;
    list.SetEditLock(2);
    EXPECT_EQ(E_FAIL, list.AddSegment(nullptr, nullptr, u"/a.avi", &file));
    EXPECT_EQ(E_FAIL, list.ClearSegments());
    list.SetEditLock(0);
    // Tried only after the lock is lifted, as the lock's own E_FAIL would come in the way of
    // E_POINTER.
    EXPECT_EQ(E_POINTER, list.AddSegment(nullptr, nullptr, nullptr, &file));
    ASSERT_EQ(S_OK, list.AddSegment(nullptr, nullptr, u"/a.avi", &file));
    EXPECT_EQ(S_OK, list.ClearSegments());
    EXPECT_EQ(E_FAIL, list.GetSegmentCount(&count));
}

// Durations and descriptions come from the media detector; a file with
// one stream kind only is added with the other description empty.
TEST_F(SegmentsControlTest, FilesAreDescribedByTheDetectorAndOneStreamKindIsEnough)
{
    ASSERT_FALSE(VideoFile("").empty());
    ASSERT_EQ(S_OK, list.AddSegment(nullptr, nullptr, ToWideText(VideoFile("silent.avi")).c_str(), nullptr));
    ASSERT_EQ(S_OK, list.AddSegment(nullptr, nullptr, ToWideText(VideoFile("tone.mp3")).c_str(), nullptr));
    EXPECT_EQ(E_FAIL, list.AddSegment(nullptr, nullptr, ToWideText(VideoFile("noise.dat")).c_str(), nullptr));
    EXPECT_NEAR(2.0, double(list.GetStop(0)) / kSecond, 0.1);
    EXPECT_NEAR(2.0, double(list.GetStop(1)) / kSecond, 0.1);
    VideoStreamInfo video{};
    AudioStreamInfo audio{};
    ASSERT_EQ(S_OK, list.GetSegmentMediaInfo(0, &video, &audio));
    EXPECT_EQ(176, video.width);
    EXPECT_EQ(0u, audio.size);
    // Both structs still hold the first file's answer, so a width of 0 shows that the call
    // overwrites the old 176.
    ASSERT_EQ(S_OK, list.GetSegmentMediaInfo(1, &video, &audio));
    EXPECT_EQ(0, video.width);
    EXPECT_EQ(44100u, audio.samplesPerSec);
    EXPECT_EQ(E_INVALIDARG, list.GetSegmentMediaInfo(1, nullptr, nullptr));
}

// An analysis that waits for the test's word, as a slow file would.
class SlowList : public CDSLibSegmentsControl {
public:
    using CDSLibSegmentsControl::CDSLibSegmentsControl;
    // Set on the adding thread once the analysis has begun; the test waits for it so that its
    // look-ups fall inside the analysis.
    std::atomic<bool> analysing{false};
    std::atomic<bool> release{false};

protected:
    bool Analyse(const WideString&, SegmentMediaInfo& info) override
    {
        analysing = true;
        // The limit lets the adding thread end even if the test gives up early. It is far longer
        // than the 10 s allowed for the look-ups, so the analysis cannot end by itself while they
        // are being timed.
        WaitUntil([&] { return release.load(); }, std::chrono::milliseconds(60000));
        info.audio.duration = 3.0;
        return true;
    }
};

// Segments added on one thread while another looks the list up (the
// graph's thread asking for its next piece): every look-up sees whole
// segments, and every segment joins.
TEST_F(SegmentsControlTest, SegmentsAddedWhileAnotherThreadLooksUpTheListJoinItWhole)
{
    constexpr int kAdded = 300;
    LONGLONG file = 4 * kSecond;
    std::atomic<bool> adding{true};
    std::atomic<int> broken{0};
    std::thread player([&] {
        while (adding) {
            LONGLONG total = 0, position = 0, listTime = 0;
            int index = -1;
            if (list.GetTotalDuration(&total) != S_OK || total % file != 0)
                ++broken;
            // Segments are only appended, so a total read a moment ago stays valid. With a total
            // of 8 s, the last unit lies in segment 1 at 4 s less one unit, and each later total
            // gives the same file position.
            if (total > 0 && (list.FindSegmentAt(total - 1, &index, &position) != S_OK || position != file - 1 ||
                              list.ToListTime(0, 0, &listTime) != S_OK || list.GetStop(0) != file))
                ++broken;
        }
    });
    // EXPECT and not ASSERT: an early return would destroy a joinable thread, which terminates the
    // program.
    for (int i = 0; i < kAdded; ++i)
        EXPECT_EQ(S_OK, list.AddSegment(nullptr, nullptr, u"/a.avi", &file));
    adding = false;
    player.join();
    EXPECT_EQ(broken, 0);
    int count = 0;
    EXPECT_EQ(S_OK, list.GetSegmentCount(&count));
    EXPECT_EQ(count, kAdded);
}

// A file being analysed holds up none of the list's time look-ups that a
// playing player makes; the segment joins the list once its analysis ends.
TEST_F(SegmentsControlTest, TimeLookUpsDoNotWaitForAFileBeingAnalysed)
{
    SlowList slow{nullptr, nullptr, &log};
    LONGLONG file = 4 * kSecond;
    ASSERT_EQ(S_OK, slow.AddSegment(nullptr, nullptr, u"/a.avi", &file));
    std::future<HRESULT> added = std::async(std::launch::async, [&] {
        return slow.AddSegment(nullptr, nullptr, u"/slow.mp3", nullptr);
    });
    ASSERT_TRUE(WaitUntil([&] { return slow.analysing.load(); }));
    // Run on a thread of their own, so that look-ups that block cannot block the test as well.
    std::future<bool> answered = std::async(std::launch::async, [&] {
        int index = -1;
        LONGLONG position = 0, listTime = 0, total = 0;
        return slow.FindSegmentAt(kSecond, &index, &position) == S_OK && slow.ToListTime(0, kSecond, &listTime) == S_OK &&
               slow.GetStart(0) == 0 && slow.GetTotalDuration(&total) == S_OK && total == file;
    });
    const bool inTime = answered.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Released whether or not the answers came in time, and before either get(), which would
    // otherwise sit out the analysis limit.
    slow.release = true;
    EXPECT_TRUE(inTime) << "the look-ups waited for the analysis";
    EXPECT_TRUE(answered.get());
    EXPECT_EQ(S_OK, added.get());
    // The 3.0 s of audio set by the faked analysis becomes the stop of the new segment.
    EXPECT_EQ(3 * kSecond, slow.GetStop(1));
}

} // namespace
