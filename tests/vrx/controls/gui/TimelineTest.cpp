// The timeline on screen with a test owner, driven by the real mouse and
// keyboard: new ranges by clicks and drags, handle and body drags, deleting
// by dropping, Esc, arrow keys, the position marker, the tool buttons and
// the menus; and a screen shot.
#include "platform/ui/Input.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXImages.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VRXTimeline.h"
#include "vrx/controls/VRXTimelineResources.h"

#include "ControlTesting.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/tooltip.h>

#include <chrono>
#include <vector>

namespace {

// Times are counted in 100-ns units, so one second is ten million of them.
constexpr LONGLONG kSec = 10000000;
constexpr int kWidth = 620, kHeight = 150;

// Plays the timeline's owner: it records the notifications in order, so a test can ask how many of
// a kind came, which came last and what it carried. Tests clear sent before the step they want to
// look at alone.
struct Owner {
    std::vector<TimelineNotify> sent;
    int reverseAnswer = 0;
    // Static because the timeline takes a plain function pointer; the Owner comes back through the
    // user pointer set as m_callbackData.
    static int Callback(void* user, TimelineNotify* n)
    {
        auto* self = static_cast<Owner*>(user);
        // Snap requests are answered without being recorded, so they can't disturb count(), last()
        // or the first entry of sent.
        if (n->code == TLN_SNAP_TIME)
            return 0;
        // Stored by value, so it can still be read after the callback has returned.
        self->sent.push_back(*n);
        return n->code == TLN_PLAY_REVERSE ? self->reverseAnswer : 0;
    }
    int count(int code) const
    {
        int n = 0;
        for (const auto& s : sent)
            n += s.code == code;
        return n;
    }
    int last() const { return sent.empty() ? -1 : sent.back().code; }
    // Searches from the newest backwards. The pointer leads into sent, so it is good only until
    // the next notification is recorded or sent is cleared; copy the entry to keep it longer.
    const TimelineNotify* lastOf(int code) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
};

// Whether the menu's item with the text carries a check mark.
bool checked(wxMenu* menu, const char* text)
{
    // A null menu and an unknown text both end as wxNOT_FOUND and so as unchecked. IsChecked is
    // asked only of an item that can carry a mark.
    int id = menu ? menu->FindItem(text) : wxNOT_FOUND;
    return id != wxNOT_FOUND && menu->FindItem(id)->IsCheckable() && menu->IsChecked(id);
}

// The system's monotonic time in 100-ns units, plus what a test adds to
// stand for a key held that long.
LONGLONG steadyNow()
{
    using namespace std::chrono;
    return duration_cast<duration<LONGLONG, std::ratio<1, 10000000>>>(steady_clock::now().time_since_epoch()).count();
}

// Puts a timeline into a captioned host window and works it with simulated mouse and keyboard
// input. The input goes to whatever is on the screen, so the helpers raise the host first, turn
// client into screen coordinates and run the message loop after each step to let the timeline
// react before the next one.
struct TimelineGui : ::testing::Test {
    HWND host = nullptr;
    LONGLONG clockAhead = 0;
    // The clock reads clockAhead anew on each call, so a test can move time forward without
    // waiting.
    CVRXTimeline tl{[this] { return CVRXTime(steadyNow() + clockAhead); }};
    Owner owner;
    wxUIActionSimulator sim;

    void SetUp() override
    {
        RegisterFrameworkImages();
        host = CreateWindowEx(0, "TimelineTestHost", "Línea de tiempo", WS_POPUP | WS_CAPTION, 60, 60, kWidth + 20,
                              kHeight + 20, nullptr, 0, nullptr);
        ASSERT_NE(host, nullptr);
        // The visible window is the whole 600 s; the clamps, the arrow key steps and the zoom
        // check below all count on this length.
        tl.m_style.totalEnd = tl.m_style.windowEnd = 600 * kSec;
        tl.m_snapStep = kSec;
        tl.m_rangeBrushes = {CVRXTimeline::TLBrush(0xFF3A7BD5), CVRXTimeline::TLBrush(4, 0xFF2E8B57, 0xFFB8E0C8)};
        tl.m_callback = &Owner::Callback;
        tl.m_callbackData = &owner;
        ASSERT_TRUE(tl.Create("Static", "", WS_CHILD | WS_VISIBLE, RECT{10, 10, 10 + kWidth, 10 + kHeight},
                              CWnd::FromHandle(host), 100));
        tl.Refresh();
        ShowWindow(host, SW_SHOW);
        // The simulator needs real screen positions, so nothing is clicked before the widget is
        // up.
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(tl.m_hWnd) && WxWidgetOf(tl.m_hWnd)->IsShownOnScreen(); }));
        pump(150);
    }
    void TearDown() override
    {
        // A test may stop with the button still down, after a failed assertion or a drag without
        // release; letting go here keeps that out of the next test. The timeline is then destroyed
        // ahead of its parent.
        sim.MouseUp();
        tl.DestroyWindow();
        DestroyWindow(host);
        pump(50);
    }

    wxPoint screen(int x, int y) { return WxWidgetOf(tl.m_hWnd)->ClientToScreen(wxPoint(x, y)); }
    int bandY() const { return tl.m_rcRangeBand.Y + tl.m_rcRangeBand.Height / 2; }
    void moveTo(int x, int y)
    {
        sim.MouseMove(screen(x, y));
        pump(25);
    }
    void raise()
    {
        wxGetTopLevelParent(WxWidgetOf(tl.m_hWnd))->Raise();
        pump(60);
    }
    void click(int x, int y, bool shift = false)
    {
        raise();
        moveTo(x, y);
        if (shift)
            sim.KeyDown(WXK_SHIFT);
        sim.MouseClick();
        // The loop runs before Shift goes up, so the press and the release of the button are both
        // handled with Shift held.
        pump(80);
        if (shift)
            sim.KeyUp(WXK_SHIFT);
        pump(40);
    }
    // Presses at the start, moves in steps of a few pixels, and releases
    // at the end unless release is false.
    void drag(int x0, int y0, int x1, int y1, bool release = true, int stepPixels = 8)
    {
        raise();
        moveTo(x0, y0);
        sim.MouseDown();
        pump(40);
        // One step more than the whole division gives, so even a drag of no length makes one move,
        // and i == steps lands exactly on the end point. For example, 180 pixels in steps of 8
        // give 22 + 1 = 23 moves.
        int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / stepPixels + 1;
        for (int i = 1; i <= steps; ++i)
            moveTo(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
        if (release) {
            sim.MouseUp();
            pump(80);
        }
    }
    TimelineRange& add(LONGLONG start, LONGLONG end)
    {
        TimelineRange& r = tl.AppendRange(start, end);
        // Done before returning, since tests aim their drags at the range's rcBody and rcStart
        // straight away.
        tl.Refresh(true);
        return r;
    }
    void clickButton(int button)
    {
        const auto& r = tl.m_buttons[static_cast<std::size_t>(button)].rect;
        click(r.X + r.Width / 2, r.Y + r.Height / 2);
        moveTo(r.X + r.Width / 2, 3); // off the buttons
    }
    // Runs act once a popup menu opens (the menu runs its own loop).
    std::function<void(wxMenu*)> menuAct;
    // Binds the handler on the first call and merely swaps the action on later ones. The action
    // often holds references to a test's local variables, so it must be replaced before a menu is
    // opened outside their scope.
    void onMenuOpen(std::function<void(wxMenu*)> act)
    {
        if (!menuAct)
            WxWidgetOf(tl.m_hWnd)->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
                e.Skip();
                wxMenu* menu = e.GetMenu();
                // The event arrives before the menu is ready for keys. CallAfter puts the action
                // off until the menu's own loop is running, where simulated keys reach it.
                wxTheApp->CallAfter([this, menu] {
                    if (menuAct)
                        menuAct(menu);
                });
            });
        menuAct = std::move(act);
    }
};

} // namespace

TEST_F(TimelineGui, AClickInsertsFiveMinutesClampedByTheNextRangeAndTheWindow)
{
    add(400 * kSec, 450 * kSec);
    // The length a plain click gives when nothing is in the way. The first case thus needs a time
    // of 100 s or less under its pixel, as the next range starts at 400 s.
    constexpr LONGLONG kFive = 300 * kSec;
    using Expect = std::function<std::pair<LONGLONG, LONGLONG>(LONGLONG t)>;
    struct Case {
        int x;
        bool shift;
        Expect range;
    } cases[] = {
        {60, false, [](LONGLONG t) { return std::make_pair(t, t + kFive); }},
        {300, false, [](LONGLONG t) { return std::make_pair(t, 400 * kSec); }},    // the next range's start
        {500, false, [](LONGLONG t) { return std::make_pair(t, 600 * kSec); }},    // the window end
        {560, true, [](LONGLONG t) { return std::make_pair(450 * kSec, t); }},     // Shift: the previous end
        {100, true, [](LONGLONG t) { return std::make_pair(LONGLONG{0}, t); }},    // Shift: the window start
        {590, true, [](LONGLONG t) { return std::make_pair(450 * kSec, t); }},
    };
    for (const Case& c : cases) {
        // The 400 to 450 s range must stay, because the expected clamps are built on it. This
        // relies on back() being the range added last.
        while (tl.m_ranges.size() > 1)
            tl.DeleteRange(tl.m_ranges.back().nId, true);
        owner.sent.clear();
        // Asked of the timeline before the click, so the expected times follow its layout instead
        // of a fixed pixel scale.
        CVRXTime t = tl.XToTime(c.x, true, false);
        click(c.x, bandY(), c.shift);
        ASSERT_TRUE(waitFor([&] { return owner.count(TLN_RANGE_ADDED) == 1; })) << c.x;
        const TimelineNotify& n = *owner.lastOf(TLN_RANGE_ADDED);
        auto [start, end] = c.range(t);
        EXPECT_EQ(n.start, start) << c.x;
        EXPECT_EQ(n.end, end) << c.x;
        EXPECT_EQ(tl.m_nSelectedId, n.id) << "a new range is selected";
        EXPECT_EQ(owner.count(TLN_QUERY_ADD), 1);
    }
}

TEST_F(TimelineGui, ADragFromRightToLeftMakesTheSameRangeAsLeftToRight)
{
    drag(150, bandY(), 330, bandY());
    ASSERT_TRUE(waitFor([&] { return owner.count(TLN_RANGE_ADDED) == 1; }));
    // Copied, because the second drag adds to sent and a pointer into it may not survive that.
    TimelineNotify forward = *owner.lastOf(TLN_RANGE_ADDED);
    EXPECT_EQ(forward.start, tl.XToTime(150, true, true));
    EXPECT_EQ(forward.end, tl.XToTime(330, true, true));
    // Clears the way: the second drag covers the same pixels and would otherwise meet the first
    // range.
    tl.DeleteRange(forward.id, true);
    drag(330, bandY(), 150, bandY());
    // The records are not cleared between the drags, so the second insertion brings the count to
    // two.
    ASSERT_TRUE(waitFor([&] { return owner.count(TLN_RANGE_ADDED) == 2; }));
    TimelineNotify backward = *owner.lastOf(TLN_RANGE_ADDED);
    EXPECT_EQ(backward.start, forward.start);
    EXPECT_EQ(backward.end, forward.end);
    EXPECT_NE(backward.id, forward.id) << "ids are never reused";
}

TEST_F(TimelineGui, AStartHandleStopsBeforeTheEndAndAtThePreviousRange)
{
    add(100 * kSec, 150 * kSec);
    TimelineRange& b = add(200 * kSec, 400 * kSec);
    int handle = b.rcStart.X + 1;
    // Aims 50 s beyond the range's own end. The steps are only 2 pixels, to come close to the
    // limit before it takes hold.
    drag(handle, bandY(), tl.TimeToX(450 * kSec, true), bandY(), true, 2);
    // The shortest length allowed is the time 7 pixels cover, but at least one second. If 7 pixels
    // were 7 s, the start would have to end up above 390 s and at most at 393 s, with the range's
    // end at 400 s.
    CVRXTime minimum = std::max<LONGLONG>(tl.XToTime(tl.m_rcDetail.X + 7, true, false) - tl.XToTime(tl.m_rcDetail.X, true, false),
                                          kSec);
    EXPECT_LE(b.start, b.end - minimum) << "7 pixels' time before the end";
    EXPECT_GT(b.start, b.end - minimum - 3 * kSec);
    EXPECT_EQ(b.end, 400 * kSec);
    EXPECT_GT(owner.count(TLN_START_MOVING), 0);
    EXPECT_EQ(owner.last(), TLN_RANGE_CHANGED);

    // The handle moved with the start, so its rectangle is read again. The target lies left of the
    // first range as well, yet the start stops at that range's end.
    drag(b.rcStart.X + 1, bandY(), 20, bandY());
    EXPECT_EQ(b.start, 150 * kSec) << "the previous range's end";
}

TEST_F(TimelineGui, DroppingAboveTheBandDeletesAndLeftOfItKeeps)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    // Pixel 2 lies left of the band at the band's own height, so the range is pushed against the
    // window start and not thrown away.
    drag(r.rcBody.X + 20, bandY(), 2, bandY());
    ASSERT_EQ(tl.m_ranges.size(), 1u) << "released left of the band: kept";
    EXPECT_EQ(owner.last(), TLN_RANGE_CHANGED);
    EXPECT_EQ(r.start, 0) << "moved to the window start";

    // Kept apart because r refers to a range that the next drag removes.
    int id = r.nId;
    drag(r.rcBody.X + 20, bandY(), r.rcBody.X + 20, 8);
    EXPECT_TRUE(tl.m_ranges.empty()) << "released above the band: deleted";
    ASSERT_NE(owner.lastOf(TLN_RANGE_DELETED), nullptr);
    EXPECT_EQ(owner.lastOf(TLN_RANGE_DELETED)->id, id);
}

TEST_F(TimelineGui, EscDuringABodyDragRestoresTheRange)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    int body = r.rcBody.X + 30;
    // The button stays down, so Esc arrives in the middle of the drag.
    drag(body, bandY(), body + 120, bandY(), false);
    EXPECT_GT(r.start, 200 * kSec);
    // Leaves only what Esc itself causes, so the change found below can't come from the drag's
    // moves.
    owner.sent.clear();
    sim.Char(WXK_ESCAPE);
    pump(80);
    EXPECT_EQ(r.start, 200 * kSec);
    EXPECT_EQ(r.end, 300 * kSec);
    ASSERT_NE(owner.lastOf(TLN_RANGE_CHANGED), nullptr);
    EXPECT_EQ(owner.lastOf(TLN_RANGE_CHANGED)->start, 200 * kSec) << "sent with the initial values";
    // The button is still held here; a drag that had outlived Esc would carry the range along.
    moveTo(body + 200, bandY());
    sim.MouseUp();
    pump(80);
    EXPECT_EQ(r.start, 200 * kSec) << "the release after Esc moves nothing";
}

TEST_F(TimelineGui, HeldRightMovesTheSelectedRangeAndKeyUpTellsTheChange)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    // The arrow keys act on the selected range, and a click on the body selects it.
    click(r.rcBody.X + 10, bandY());
    ASSERT_EQ(tl.m_nSelectedId, r.nId);
    owner.sent.clear();
    sim.KeyDown(WXK_RIGHT);
    // How many repeats arrive in 700 ms depends on the system, so the checks ask for at least one
    // move and one snap step, not for an exact place.
    pump(700);
    sim.KeyUp(WXK_RIGHT);
    // A move by key also sets m_nDraggedId; its return to -1 shows that the key-up has been
    // handled.
    EXPECT_TRUE(waitFor([&] { return tl.m_nDraggedId == -1; }));
    EXPECT_GE(owner.count(TLN_MOVING), 1);
    EXPECT_EQ(owner.last(), TLN_RANGE_CHANGED);
    EXPECT_GE(r.start, 201 * kSec) << "at least one snap step";
    EXPECT_EQ(r.end - r.start, 100 * kSec) << "the length is kept";
    EXPECT_EQ(tl.m_nDraggedId, -1);
}

// A key held past one second steps by a hundredth of the window, past five
// seconds by a twentieth (the window is 600 s, the snap step 1 s). The
// server's auto-repeat cannot be timed, so the repeats are the key messages
// themselves and the clock runs ahead to stand for the time held.
TEST_F(TimelineGui, AHeldArrowStepsFurtherAfterOneAndAfterFiveSeconds)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    click(r.rcBody.X + 10, bandY());
    ASSERT_EQ(tl.m_nSelectedId, r.nId);
    struct Step {
        LONGLONG heldFor;
        LONGLONG start;
    };
    // Below one second each message moves by the 1 s snap step: 200 to 201 to 202. At 1.2 s the
    // step is 600 / 100 = 6 s, giving 208, and at 5.2 s it is 600 / 20 = 30 s, giving 238.
    for (const Step& step : {Step{0, 201 * kSec}, Step{5 * kSec / 10, 202 * kSec}, Step{12 * kSec / 10, 208 * kSec},
                             Step{52 * kSec / 10, 238 * kSec}}) {
        clockAhead = step.heldFor;
        // Sent directly and handled before the call returns, so the new start can be read at once
        // without running the loop. No key-up comes in between, which makes all four messages one
        // long press.
        SendMessage(tl.m_hWnd, WM_KEYDOWN, VK_RIGHT, 1);
        EXPECT_EQ(r.start, step.start) << "held " << step.heldFor;
        EXPECT_EQ(r.end - r.start, 100 * kSec);
    }
    owner.sent.clear();
    SendMessage(tl.m_hWnd, WM_KEYUP, VK_RIGHT, 1);
    EXPECT_EQ(owner.last(), TLN_RANGE_CHANGED);
    EXPECT_EQ(r.start, 238 * kSec);
}

TEST_F(TimelineGui, RangesAreEditedOnlyWhileStopped)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    tl.SetPlayState(CVRXTimeline::Paused);
    // Tries both ways of editing, a click on a free part of the band and a drag of the body. The
    // owner isn't even asked whether a range may be added.
    click(60, bandY());
    drag(r.rcBody.X + 10, bandY(), r.rcBody.X + 90, bandY());
    EXPECT_EQ(tl.m_ranges.size(), 1u);
    EXPECT_EQ(r.start, 200 * kSec);
    EXPECT_EQ(owner.count(TLN_QUERY_ADD), 0);
}

TEST_F(TimelineGui, PlayNeedsARangeAndThenLocksTheStepAndModeButtons)
{
    // With no range to play, the button changes no state and tells the owner nothing.
    clickButton(11);
    EXPECT_EQ(tl.m_nPlayState, CVRXTimeline::Stopped);
    EXPECT_EQ(owner.count(TLN_PLAY), 0);

    TimelineRange& r = add(200 * kSec, 300 * kSec);
    tl.SelectRange(r.nId, true, true);
    clickButton(11);
    EXPECT_EQ(tl.m_nPlayState, CVRXTimeline::Playing);
    ASSERT_NE(owner.lastOf(TLN_PLAY), nullptr);
    EXPECT_EQ(owner.lastOf(TLN_PLAY)->speed, 1.0);
    // The play button, number 11, is itself among those locked while playing.
    for (int b : {11, 12, 13, 14})
        EXPECT_EQ(tl.m_buttons[static_cast<std::size_t>(b)].state, CVRXTimeline::BtnDisabled) << b;
    EXPECT_NE(tl.m_buttons[10].state, CVRXTimeline::BtnDisabled);
}

TEST_F(TimelineGui, APressOnThePositionMarkerWhilePlayingPausesFirst)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    tl.SelectRange(r.nId, true, true);
    clickButton(11);
    ASSERT_EQ(tl.m_nPlayState, CVRXTimeline::Playing);
    // Drops the play notification, so the first entry afterwards is what the press on the marker
    // caused.
    owner.sent.clear();
    int x = tl.TimeToX(tl.m_position, true);
    // A marker without width could not be hit, and the drag would test something else.
    ASSERT_GT(tl.m_rcDetailPos[0].Width, 0);
    drag(x, tl.m_rcDetail.Y + 3, x + 60, tl.m_rcDetail.Y + 3);
    ASSERT_GE(owner.sent.size(), 2u);
    EXPECT_EQ(owner.sent[0].code, TLN_PAUSE);
    EXPECT_EQ(owner.last(), TLN_POSITION);
    EXPECT_EQ(tl.m_nPlayState, CVRXTimeline::Paused);
    EXPECT_EQ(tl.m_position, tl.XToTime(x + 60, true, true));
}

TEST_F(TimelineGui, LockedLeavesOnlyZoomAndRangeNavigation)
{
    add(100 * kSec, 150 * kSec);
    TimelineRange& b = add(300 * kSec, 350 * kSec);
    tl.m_bLocked = true;
    tl.SelectRange(0, true, true);
    tl.SetPlayState(CVRXTimeline::Stopped);
    clickButton(11);
    EXPECT_EQ(owner.count(TLN_PLAY), 0);
    clickButton(6);
    EXPECT_EQ(tl.m_nSelectedId, b.nId) << "next range";
    clickButton(3);
    // One zoom step halves the visible window, from 600 s to 300 s.
    EXPECT_EQ(tl.m_style.windowEnd - tl.m_style.windowStart, 300 * kSec) << "zoomed in";
    int before = static_cast<int>(tl.m_ranges.size());
    click(30, bandY());
    EXPECT_EQ(static_cast<int>(tl.m_ranges.size()), before) << "no new range while locked";
}

TEST_F(TimelineGui, TheSpeedMenuChecksAQuarterAndTellsIt)
{
    onMenuOpen([this](wxMenu*) {
        // Seven times Down and then Return reach the quarter speed entry, so putting an entry
        // above it in the menu changes what this picks.
        for (int key : {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN})
            sim.Char(key);
    });
    clickButton(9);
    ASSERT_TRUE(waitFor([&] { return owner.count(TLN_SPEED) == 1; }));
    EXPECT_EQ(owner.lastOf(TLN_SPEED)->speed, 0.25);
    // A slow speed is kept as its divisor together with a flag: 4 and slower mean 1/4.
    EXPECT_EQ(tl.m_nSpeed, 4);
    EXPECT_TRUE(tl.m_bSlower);

    // Both start at the value that fails the checks, so a menu that doesn't open can't pass for a
    // good result.
    bool quarterChecked = false, oneChecked = true;
    onMenuOpen([&](wxMenu* menu) {
        quarterChecked = checked(menu, "x 1/4");
        oneChecked = checked(menu, "x 1");
        // Closes the menu without choosing; its own loop would otherwise go on waiting for input.
        sim.Char(WXK_ESCAPE);
    });
    clickButton(9);
    EXPECT_TRUE(quarterChecked);
    EXPECT_FALSE(oneChecked);
}

TEST_F(TimelineGui, ARefusedPlayBackwardsIsShownAndKeepsTheState)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    tl.SelectRange(r.nId, true, true);
    // Makes the owner's callback refuse the request to play backwards.
    owner.reverseAnswer = -1;
    std::string shown;
    wxTimer watch;
    // The message box runs its own loop inside the click, so the test can't go on to close it. The
    // timer keeps ticking in that loop, finds the box, takes its text and confirms it with Return.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows) {
            HWND box = WindowOfWidget(w);
            // Passes over the host and windows not on the screen; once a text has been taken,
            // later ticks do nothing.
            if (box && box != host && w->IsShownOnScreen() && shown.empty()) {
                shown = GetDlgItem(box, static_cast<int>(IDC_VRXMB_TEXT))
                            ? GetWindowTextString(GetDlgItem(box, static_cast<int>(IDC_VRXMB_TEXT)))
                            : std::string("?");
                w->Raise();
                sim.Char(WXK_RETURN);
            }
        }
    });
    watch.Start(100);
    clickButton(7);
    ASSERT_TRUE(waitFor([&] { return !shown.empty(); }, 6000));
    watch.Stop();
    EXPECT_EQ(shown, LoadStringResource(IDS_TIMELINE_REVERSE_REFUSED));
    EXPECT_EQ(tl.m_nPlayState, CVRXTimeline::PlayingBackwards);
    // A negative speed stands for playing backwards.
    EXPECT_EQ(owner.lastOf(TLN_PLAY_REVERSE)->speed, -1.0);
}

TEST_F(TimelineGui, TheRangeMenuOpensOnlyOverARangeAndSelectsIt)
{
    TimelineRange& r = add(200 * kSec, 300 * kSec);
    int opened = 0;
    onMenuOpen([&](wxMenu* menu) {
        ++opened;
        // With a single range there are no neighbours to join, so the entry is left out.
        EXPECT_EQ(menu->FindItem("Unir rangos contiguos"), wxNOT_FOUND);
        EXPECT_NE(menu->FindItem("Borrar el rango seleccionado"), wxNOT_FOUND);
        sim.Char(WXK_ESCAPE);
    });
    raise();
    moveTo(60, bandY());
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // menu to show up.
    pump(400);
    EXPECT_EQ(opened, 0) << "no range and no selection: no menu";
    moveTo(r.rcBody.X + 10, bandY());
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(waitFor([&] { return opened == 1; }));
    EXPECT_EQ(tl.m_nSelectedId, r.nId);
}

TEST_F(TimelineGui, TheTipFollowsTheSpotUnderThePointer)
{
    add(200 * kSec, 300 * kSec);
    auto tipAt = [&](int x, int y) {
        raise();
        moveTo(x, y);
        // The extra pixel makes sure that a mouse move arrives even when the pointer was already
        // at x.
        moveTo(x + 1, y);
        wxToolTip* tip = WxWidgetOf(tl.m_hWnd)->GetToolTip();
        return tip ? std::string(tip->GetTip().utf8_str()) : std::string();
    };
    // 200 s is 3 min 20 s, 300 s is 5 min, and the length of 100 s is 1 min 40 s.
    EXPECT_EQ(tipAt(tl.TimeToX(250 * kSec, true), bandY()), "00:03:20.000 - 00:05:00.000 (00:01:40.000)");
    // From here on the string hides the fixture's add(), so ranges have to be added before this
    // point.
    std::string add = tipAt(60, bandY());
    EXPECT_NE(add.find(": haga clic"), std::string::npos) << add;
    const auto& play = tl.m_buttons[11].rect;
    EXPECT_EQ(tipAt(play.X + 5, play.Y + 5), "Reproducir");
    EXPECT_EQ(tl.GetToolText(13), "Reproducir");
}

TEST_F(TimelineGui, ScreenShot)
{
    tl.m_style.title = "C:\\Películas\\Vacaciones 2024\\VIDEO_TS\\VTS_01_1.VOB";
    add(40 * kSec, 140 * kSec);
    TimelineRange& b = add(220 * kSec, 330 * kSec);
    add(400 * kSec, 520 * kSec);
    // The visible part runs from 10 to 550 s of 600, and the position at 260 s falls inside the
    // selected range from 220 to 330 s.
    tl.m_style.windowStart = 10 * kSec;
    tl.m_style.windowEnd = 550 * kSec;
    tl.SelectRange(b.nId, true, true);
    tl.SetPosition(260 * kSec, false, false);
    tl.SetFocus();
    tl.Refresh(true);
    raise();
    // Parks the pointer in the top right corner, away from the ranges.
    moveTo(tl.m_rcClient.Width - 2, 2);
    wxImage shot = ScreenShotOfClient(tl.m_hWnd, kWidth, kHeight, artifactPath("timeline.png"), [](const wxImage& s) {
        return ShotPixel(s, 1, 1) == RGB(0, 0, 0x8B);
    });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(ShotPixel(shot, 1, 1), RGB(0, 0, 0x8B)) << "the background";
}
