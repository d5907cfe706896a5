// The timeline's model with a scripted clock and a recording owner: order
// and clipping, scales, the snap grid, zoom, the position, stepping and the
// throttling of moves.
#include "platform/ui/ColorLuma.h"
#include "platform/ui/PathCompact.h"
#include "platform/win/Sync.h"
#include "vrx/controls/VRXTimeline.h"
#include "vrx/controls/VRXTimelineMath.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Times count units of 100 nanoseconds, 10,000 to the millisecond.
constexpr LONGLONG kMs = 10000;
constexpr LONGLONG kSec = 10000000;

// Records every notification; answers snap requests with snap.
struct Owner {
    std::vector<TimelineNotify> sent;
    std::function<void(TimelineNotify&)> snap;
    int snapCalls = 0;

    // Static, so that it fits a plain function pointer; the owner comes back through the user
    // pointer. Snap requests are counted but kept out of sent, so that codes() lists only real
    // notifications. The answer to a snap goes into n->time, not into the return value.
    static int Callback(void* user, TimelineNotify* n)
    {
        auto* self = static_cast<Owner*>(user);
        if (n->code == TLN_SNAP_TIME) {
            ++self->snapCalls;
            if (self->snap)
                self->snap(*n);
            return 0;
        }
        // Stored as a copy, so later changes to the range do not alter what was recorded.
        self->sent.push_back(*n);
        return 0;
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const auto& n : sent)
            out.push_back(n.code);
        return out;
    }
};

struct Timeline : ::testing::Test {
    // The timeline reads its time from here through the lambda, so a test moves the clock by
    // adding to now. It is declared before tl and is therefore already set when tl is constructed.
    LONGLONG now = 100 * kSec;
    CVRXTimeline tl{[this] { return CVRXTime(now); }};
    Owner owner;

    Timeline()
    {
        tl.m_callback = &Owner::Callback;
        tl.m_callbackData = &owner;
        tl.m_snapStep = kSec / 10;
    }
    // The bands as a 600-pixel control lays them out.
    void layOut()
    {
        tl.m_rcOverview = Gdiplus::Rect{4, 22, 600, 7};
        // Both bands start at x = 4 and are 600 wide. With a scale of 60 s, one pixel stands for
        // 100 ms.
        tl.m_rcDetail = Gdiplus::Rect{4, 33, 600, 80};
    }
};

TEST_F(Timeline, RangesAreOrderedByStartAndCutBackAtTheNextAddOnly)
{
    // The references are used after further adds and compared with the pointers in m_order, so a
    // range must keep its address while others are added.
    TimelineRange& a = tl.AppendRange(10 * kSec, 20 * kSec);
    TimelineRange& b = tl.AppendRange(10 * kSec, 15 * kSec);
    EXPECT_EQ(a.end, 10 * kSec) << "the first added ends where the later one with the same start starts";
    EXPECT_EQ(b.end, 15 * kSec);
    ASSERT_EQ(tl.m_order.size(), 2u);
    EXPECT_EQ(tl.m_order[0], &a) << "equal starts keep insertion order";

    TimelineRange& c = tl.AppendRange(30 * kSec, 40 * kSec);
    // The new end lies 5 s past the start of c at 30 s. Writing the field clips nothing; only the
    // next AppendRange puts the order right.
    b.end = 35 * kSec; // a drag leaves the overlap
    EXPECT_EQ(b.end, 35 * kSec);
    tl.AppendRange(50 * kSec, 55 * kSec);
    EXPECT_EQ(b.end, 30 * kSec) << "cut back at the next add";
    EXPECT_EQ(c.end, 40 * kSec);
    EXPECT_EQ(tl.PrevRangeEnd(31 * kSec), 30 * kSec);
    EXPECT_EQ(tl.NextRangeStart(41 * kSec), 50 * kSec);
    EXPECT_EQ(tl.NextRangeStart(56 * kSec), tl.m_style.windowEnd) << "none: the window end";
    // Both lookups are strict: c starts exactly at 30 s and is neither before nor after that time.
    EXPECT_EQ(tl.RangeBefore(30 * kSec), &b);
    EXPECT_EQ(tl.RangeAfter(30 * kSec)->start, 50 * kSec);
}

TEST_F(Timeline, ScalesClampAtTheEndsAndSurviveEmptyScales)
{
    layOut();
    // The flag true selects the detail band. Positions outside the band are held to its ends and
    // never extrapolated.
    EXPECT_EQ(tl.XToTime(3, true, false), 0) << "left of the band: the scale start";
    EXPECT_EQ(tl.XToTime(604, true, false), 60 * kSec) << "at x + width: the scale end";
    EXPECT_EQ(tl.XToTime(304, true, false), 30 * kSec);
    EXPECT_EQ(tl.TimeToX(-1, true), 4);
    EXPECT_EQ(tl.TimeToX(60 * kSec, true), 604);
    // 15 s of 60 s is a quarter of 600 pixels, 150, plus the left edge at 4.
    EXPECT_EQ(tl.TimeToX(15 * kSec, false), 154);

    // Start and end are equal, so scaling would divide by zero; the left edge is returned instead.
    // The zero width below is the same case in the other direction.
    tl.m_style.windowEnd = tl.m_style.windowStart; // a scale of no length
    EXPECT_EQ(tl.TimeToX(5 * kSec, true), 4);
    tl.m_rcDetail.Width = 0;
    EXPECT_EQ(tl.XToTime(4, true, false), tl.m_style.windowStart);
}

TEST(TimelineMath, AlignsToTheNearestStepWithTiesDown)
{
    struct Case {
        // With a step of 400000 the middle between 400000 and 800000 is 600000. That tie goes
        // down, and one unit more goes up.
        LONGLONG time, step, aligned;
    } cases[] = {
        {600000, 400000, 400000}, {600001, 400000, 800000}, {200000, 400000, 0},
        {123, 0, 123} /* no step: no division */, {777, CVRXTime::kUnknown, 0} /* the unset step */,
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignTimeToStep(c.time, c.step), c.aligned) << c.time << " on " << c.step;
}

TEST(TimelineMath, SumsSaturateAtUnset)
{
    // The plain sum would be 3 past kUnknown. An unset operand also stays unset, even when a
    // negative amount is added.
    EXPECT_EQ(AddTime(CVRXTime::kUnknown - 2, 5), CVRXTime::kUnknown);
    EXPECT_EQ(AddTime(CVRXTime::kUnknown, -5), CVRXTime::kUnknown);
    // The difference would fall below the smallest 64-bit value, which is undefined for signed
    // numbers. The result is unset here too, not the minimum.
    EXPECT_EQ(SubTime(LONGLONG{-0x7FFFFFFFFFFFFFF0}, 100), CVRXTime::kUnknown);
    EXPECT_EQ(SubTime(10, 4), 6);
}

TEST(TimelineMath, HighlightLightensDarkColoursAndDarkensLightOnes)
{
    // Luminance runs from 0 to 240. The top byte is alpha and passes through unchanged; only the
    // colour is altered.
    EXPECT_EQ(HighlightColour(0xFFFF0000), 0xFFFF8080u) << "red, luminance 120: halfway to white";
    EXPECT_EQ(HighlightColour(0x80FFFFFF), 0x80808080u) << "white, luminance 240: halved; alpha kept";
    WORD h, l, s;
    ColorRGBToHLS(RGB(0, 0, 0x8B), &h, &l, &s);
    // The hue circle has 240 steps as well, so blue at 240 degrees comes out as 160.
    EXPECT_EQ(h, 160) << "blue";
    EXPECT_EQ(ColorAdjustLuma(RGB(0x10, 0x20, 0x30), 0, TRUE), RGB(0x10, 0x20, 0x30)) << "no change";
}

TEST(TimelineMath, PathsAreCompactedFromTheMiddle)
{
    // Each byte counts as one unit of width, so the widths below are byte counts and do not depend
    // on a font.
    auto perChar = [](const std::string& t) { return static_cast<int>(t.size()); };
    struct Case {
        const char* path;
        int width;
        // The file name survives longest. "C:\...\Verano\playa.vob" is exactly 23 bytes, so at 22
        // the folder goes as well. In the last case the accented letter takes two bytes: with it
        // the text would need 9 of the 8 allowed, so the result stops at 7.
        const char* out;
    } cases[] = {
        {"C:\\Films\\2024\\Verano\\playa.vob", 40, "C:\\Films\\2024\\Verano\\playa.vob"},
        {"C:\\Films\\2024\\Verano\\playa.vob", 23, "C:\\...\\Verano\\playa.vob"},
        {"C:\\Films\\2024\\Verano\\playa.vob", 22, "C:\\...\\playa.vob"},
        {"C:\\Films\\2024\\Verano\\playa.vob", 13, "...\\playa.vob"},
        {"C:\\Films\\2024\\Verano\\playa.vob", 7, "play..."},
        {"Un título sin barras", 8, "Un t..."}, // never half a character
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompactPath(c.path, c.width, perChar), c.out) << c.width;
}

TEST_F(Timeline, ZoomHalvesAroundTheMiddleAndDoublesUpToTheTotalSpan)
{
    struct Case {
        bool in;
        // Zooming in on 1.5 s would leave 0.75 s, and nothing changes. Zooming out doubles around
        // the middle and then shifts: 2 to 12 s would become -3 to 17 s and moves to 0 to 20 s; 50
        // to 58 s would become 46 to 62 s and moves to 44 to 60 s.
        LONGLONG start, end, newStart, newEnd;
    } cases[] = {
        {true, 10 * kSec, 11500 * kMs, 10 * kSec, 11500 * kMs}, // 1.5 s: nothing
        {true, 10 * kSec, 12 * kSec, 10500 * kMs, 11500 * kMs},  // 2 s: 1 s on the middle
        {false, 20 * kSec, 30 * kSec, 15 * kSec, 35 * kSec},
        {false, 2 * kSec, 12 * kSec, 0, 20 * kSec},              // pushed to the start
        {false, 50 * kSec, 58 * kSec, 44 * kSec, 60 * kSec},     // pushed to the end
        {false, 10 * kSec, 40 * kSec, 0, 60 * kSec},             // twice reaches the span
    };
    for (const Case& c : cases) {
        // The window is set directly before each case, so no case depends on the one before.
        tl.m_style.windowStart = c.start;
        tl.m_style.windowEnd = c.end;
        if (c.in)
            tl.ZoomIn();
        else
            tl.ZoomOut();
        EXPECT_EQ(tl.m_style.windowStart, c.newStart) << c.start << " " << c.end;
        EXPECT_EQ(tl.m_style.windowEnd, c.newEnd) << c.start << " " << c.end;
    }
}

TEST_F(Timeline, ScrollingToAPositionPlacesItByPlayDirection)
{
    struct Case {
        int state;
        // The window is 10 s long. Playing puts the position 2.5 s after its start, paused 7.5 s.
        // At 59 s the window would run from 56.5 to 66.5 s, so it is pushed back to end at 60 s.
        LONGLONG position, start;
    } cases[] = {
        {CVRXTimeline::Playing, 30 * kSec, 27500 * kMs}, // a quarter into the window
        {CVRXTimeline::Paused, 30 * kSec, 22500 * kMs},  // three quarters
        {CVRXTimeline::Playing, 59 * kSec, 50 * kSec},   // the window ends at the total end
    };
    for (const Case& c : cases) {
        tl.m_style.windowStart = 0;
        tl.m_style.windowEnd = 10 * kSec;
        // Cleared so that the second case, which uses 30 s again, is still a change of position.
        tl.m_position = CVRXTime::kUnknown;
        tl.m_nPlayState = c.state;
        tl.SetPosition(c.position, true, true);
        EXPECT_EQ(tl.m_position, c.position);
        EXPECT_EQ(tl.m_style.windowStart, c.start) << c.position;
        EXPECT_EQ(tl.m_style.windowEnd - tl.m_style.windowStart, 10 * kSec) << "the window keeps its length";
    }
    EXPECT_TRUE(owner.sent.empty()) << "a scrolled position is not sent";
    // With false as the second argument the position is sent to the owner, which finds it in
    // start.
    tl.SetPosition(5 * kSec, false, true);
    ASSERT_EQ(owner.codes(), std::vector<int>{TLN_POSITION});
    EXPECT_EQ(owner.sent[0].start, 5 * kSec);
}

TEST_F(Timeline, SteppingEndsWithAnOwnerThatSnapsBack)
{
    // Key frames every 2 s; the owner snaps to the one at or before.
    owner.snap = [](TimelineNotify& n) { n.time = n.time / (2 * kSec) * (2 * kSec); };
    tl.m_snapStep = kSec / 2;
    CVRXTime t = 4 * kSec;
    // 4.5 s snaps back to 4 s, where it began. The step has to grow until the target reaches 6 s,
    // or the position would never get past a key frame.
    tl.StepTime(t, false, false);
    EXPECT_EQ(t, 6 * kSec) << "forwards the step grows past the key frame it snapped back to";
    t = 4 * kSec;
    tl.StepTime(t, true, false);
    // Backwards one step is enough: 3.5 s already snaps to 2 s.
    EXPECT_EQ(t, 2 * kSec);

    // An owner that always answers the same frame: the stepping still ends.
    owner.snap = [](TimelineNotify& n) { n.time = 4 * kSec; };
    t = 4 * kSec;
    tl.StepTime(t, false, false);
    EXPECT_EQ(t, 4 * kSec);
    tl.StepTime(t, true, false);
    EXPECT_EQ(t, 4 * kSec);
    // Covers the four steps made with an owner. The limit only proves that the search gives up;
    // the exact number does not matter.
    EXPECT_LT(owner.snapCalls, 200);

    // Without an owner it moves one step.
    tl.m_callback = nullptr;
    t = 4 * kSec;
    tl.StepTime(t, false, false);
    EXPECT_EQ(t, 4500 * kMs);
}

TEST_F(Timeline, ThrottledMovesAreHeldAndTheLastIsSentLater)
{
    // The held move goes out from a timer, so this test gives the timeline a window.
    ControlHost host(640, 160);
    ASSERT_TRUE(tl.Create("Static", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 630, 150}, host.Wnd(), 100));
    TimelineRange& r = tl.AppendRange(10 * kSec, 20 * kSec);
    tl.SelectRange(r.nId, false, true);
    // Set by hand in place of a mouse drag.
    tl.m_nDraggedId = r.nId;
    owner.sent.clear();

    const LONGLONG moves[] = {11 * kSec, 12 * kSec, 13 * kSec};
    // Puts a full second between the selection and the first move, so that the first move is sent
    // at once.
    now += kSec;
    for (int i = 0; i < 3; ++i) {
        // The second and third moves come 60 and 120 ms after the one that was sent, so both are
        // held and the third replaces the second.
        now += 60 * kMs; // three moves within 200 ms
        r.start = moves[i];
        r.end = moves[i] + 10 * kSec;
        tl.Notify(TLN_MOVING, r);
    }
    ASSERT_EQ(owner.codes(), std::vector<int>{TLN_MOVING});
    EXPECT_EQ(owner.sent[0].start, 11 * kSec);
    // Notify() writes the last sent values back into r, although the loop had set 13 s. The held
    // values return to the record when the timer sends them.
    EXPECT_EQ(r.start, 11 * kSec) << "the record keeps what was sent";

    now += 500 * kMs;
    // Two clocks are involved: now is the timeline's own, while the timers run on the tick count.
    // Both have to move forward.
    RunDueTimers(GetTickCount() + 600);
    ASSERT_EQ(owner.codes(), (std::vector<int>{TLN_MOVING, TLN_MOVING}));
    EXPECT_EQ(owner.sent[1].start, 13 * kSec) << "the third move, 500 ms later";
    EXPECT_EQ(owner.sent[1].prevCode, TLN_MOVING);
    EXPECT_EQ(r.start, 13 * kSec);
    EXPECT_EQ(tl.m_position, 13 * kSec);
}

TEST_F(Timeline, ALaterNotificationDropsTheHeldValues)
{
    ControlHost host(640, 160);
    ASSERT_TRUE(tl.Create("Static", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 630, 150}, host.Wnd(), 100));
    TimelineRange& a = tl.AppendRange(10 * kSec, 20 * kSec);
    TimelineRange& b = tl.AppendRange(30 * kSec, 40 * kSec);
    tl.SelectRange(a.nId, false, true);
    tl.m_nDraggedId = a.nId;
    now += kSec;
    a.start = 11 * kSec;
    tl.Notify(TLN_MOVING, a);
    now += 50 * kMs;
    a.start = 12 * kSec;
    // Only 50 ms after the move to 11 s, so 12 s is kept back and a.start returns to 11 s.
    tl.Notify(TLN_MOVING, a); // held
    owner.sent.clear();
    tl.SelectRange(b.nId, false, true);
    EXPECT_EQ(owner.codes(), (std::vector<int>{TLN_POSITION, TLN_SELECTED})) << "the position comes first";
    now += kSec;
    // Runs the timers past the throttling time, so a held move that was still pending would show
    // up in sent.
    RunDueTimers(GetTickCount() + 600);
    EXPECT_EQ(owner.sent.size(), 2u) << "nothing held is sent after the selection";
    EXPECT_EQ(a.start, 11 * kSec);
}

TEST_F(Timeline, DeletingChecksTheIdAndClearsSelectionAndDrag)
{
    TimelineRange& a = tl.AppendRange(10 * kSec, 20 * kSec);
    tl.AppendRange(30 * kSec, 40 * kSec);
    tl.SelectRange(a.nId, false, true);
    tl.m_nDraggedId = a.nId;
    // No range has this id. The call must fail before it touches the selection, the drag or the
    // list.
    EXPECT_EQ(tl.DeleteRange(7, false), E_INVALIDARG);
    EXPECT_EQ(tl.m_nSelectedId, a.nId) << "an unknown id changes nothing";
    EXPECT_EQ(tl.m_ranges.size(), 2u);
    EXPECT_EQ(tl.SelectRange(9, false, true), E_INVALIDARG);
    EXPECT_EQ(tl.m_nSelectedId, a.nId);

    owner.sent.clear();
    EXPECT_EQ(tl.DeleteRange(a.nId, false), S_OK);
    EXPECT_EQ(tl.m_nSelectedId, -1);
    EXPECT_EQ(tl.m_nDraggedId, -1) << "deleting the dragged range clears the drag";
    ASSERT_EQ(owner.codes(), std::vector<int>{TLN_RANGE_DELETED});
    // The range has left the list by now, so its start is read from the recorded copy and not
    // through a.
    EXPECT_EQ(owner.sent[0].start, 10 * kSec);
    EXPECT_EQ(tl.m_order.size(), 1u);

    tl.m_style.noEditing = true;
    // S_FALSE passes SUCCEEDED(), so a caller that needs to know whether the range is gone has to
    // compare with S_OK.
    EXPECT_EQ(tl.DeleteRange(1, false), S_FALSE);
    EXPECT_EQ(tl.m_ranges.size(), 1u);
}

TEST_F(Timeline, OwnerAnswersDecideAddsAndModes)
{
    TimelineRange candidate;
    candidate.start = 1;
    candidate.end = 2;
    // The recording owner leaves allow untouched, and the add is accepted: silence means yes.
    EXPECT_TRUE(tl.QueryAddRange(candidate));
    // The lambda captures nothing, which is what lets it convert to a function pointer. It refuses
    // through allow; the return value is 0 in either case.
    tl.m_callback = [](void*, TimelineNotify* n) {
        n->allow = 0;
        return 0;
    };
    EXPECT_FALSE(tl.QueryAddRange(candidate));
    EXPECT_FALSE(tl.RequestMode(true));
    EXPECT_FALSE(tl.m_style.deleteMode) << "the owner changes the mode, not the control";
    tl.m_callback = nullptr;
    CVRXTime t = 5;
    // Snapping needs an owner to ask; without one the call reports an error.
    EXPECT_EQ(tl.SnapTime(t, true), E_UNEXPECTED);
}

} // namespace
