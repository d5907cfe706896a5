// Top-level windows of the window layer on the X server: their placement
// kept in the profile, and the input events the application sees first.
#include "platform/ui/Application.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WxDc.h"
#include "platform/win/Profile.h"
#include "support/TempDir.h"
#include "vrx/VRXWindowPlacement.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdlib>
#include <vector>

// Found by the test macros (RECT is a global type).
static bool operator==(const RECT& a, const RECT& b)
{
    return EqualRect(&a, &b);
}

namespace {

// Waits (up to 10 s) until the X server has the window at the rectangle and
// wx has taken in every answer up to that one: answers to an earlier
// request still on their way would change the window under the test. The
// screen position is asked of the server, which moves and resizes in one
// step.
RECT Settle(HWND hwnd, const RECT& expected)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    wxRect want(expected.left, expected.top, RectWidth(expected), RectHeight(expected));
    for (int i = 0; i < 1000; ++i) {
        ui::YieldToToolkit(20);
        bool onServer = widget->ClientToScreen(wxPoint(0, 0)) == want.GetTopLeft();
        ui::YieldToToolkit(20);
        if (onServer && widget->GetRect() == want)
            break;
        wxMilliSleep(10);
    }
    RECT r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

class TopLevelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("MELODARA_MACHINE_DIR", config.file("machine").c_str(), 1);
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        // Shown first where the server puts it, then moved: the server
        // takes the position a shown window is moved to.
        ASSERT_TRUE(frame.CreateEx(0, "", "Placement", WS_POPUP | WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300},
                                   nullptr, 0));
        frame.ShowWindow(SW_SHOW);
        frame.MoveWindow(RECT{100, 120, 500, 420});
    }
    TempDir config;
    CWnd frame;
};

} // namespace

TEST_F(TopLevelWindowTest, PlacementIsRestoredOnlyOnScreen)
{
    const RECT first{100, 120, 500, 420};
    ASSERT_EQ(Settle(frame, first), first);

    CVRXWindowPlacement wp;
    wp.Read(frame);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(wp.rcNormalPosition, first);
    wp.Save("PosDlgSearchStation");

    const RECT moved{300, 200, 800, 550};
    frame.MoveWindow(moved);
    ASSERT_EQ(Settle(frame, moved), moved);
    CVRXWindowPlacement restore;
    EXPECT_TRUE(restore.Restore(frame, "PosDlgSearchStation"));
    EXPECT_EQ(Settle(frame, first), first);

    // Saved off every screen: not applied, the window stays.
    WriteProfileInt("Gone", "wp.showCmd", SW_SHOWNORMAL);
    WriteProfileInt("Gone", "wp.left", -2000);
    WriteProfileInt("Gone", "wp.right", -1000);
    WriteProfileInt("Gone", "wp.top", 0);
    WriteProfileInt("Gone", "wp.bottom", 600);
    CVRXWindowPlacement gone;
    EXPECT_FALSE(gone.Restore(frame, "Gone"));
    EXPECT_EQ(Settle(frame, first), first);

    // Never saved: the window's own placement is applied again.
    CVRXWindowPlacement never;
    EXPECT_TRUE(never.Restore(frame, "NeverSaved"));
    EXPECT_EQ(Settle(frame, first), first);
}

TEST_F(TopLevelWindowTest, PlacementFollowsAMoveTheToolkitMade)
{
    ASSERT_EQ(Settle(frame, RECT{100, 120, 500, 420}), (RECT{100, 120, 500, 420}));
    // As the window manager would: the widget moves, not the program.
    WxWidgetOf(frame)->Move(250, 260);
    ASSERT_EQ(Settle(frame, RECT{250, 260, 650, 560}), (RECT{250, 260, 650, 560}));
    CVRXWindowPlacement wp;
    wp.Read(frame);
    EXPECT_EQ(wp.rcNormalPosition, (RECT{250, 260, 650, 560}));
}

namespace {

// Records the messages offered before dispatch.
class RecordingApp : public CWinApp {
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        seen.push_back(*msg);
        return FALSE;
    }
    std::vector<MSG> seen;
};

} // namespace

TEST_F(TopLevelWindowTest, InputIsOfferedAsAMessageOfTheProgramsWindow)
{
    RecordingApp app;
    HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 24, frame, 1000, nullptr);
    ASSERT_NE(edit, nullptr);
    ui::OfferInputToApplication(true);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_F5;
    key.SetEventObject(WxWidgetOf(edit));
    WxWidgetOf(edit)->GetEventHandler()->ProcessEvent(key);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(WxWidgetOf(frame));
    WxWidgetOf(frame)->GetEventHandler()->ProcessEvent(click);
    ui::OfferInputToApplication(false);

    ASSERT_EQ(app.seen.size(), 2u);
    EXPECT_EQ(app.seen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(app.seen[0].wParam, static_cast<WPARAM>(VK_F5));
    EXPECT_EQ(app.seen[0].hwnd, edit);
    EXPECT_EQ(app.seen[1].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(app.seen[1].hwnd, frame.m_hWnd);
    EXPECT_TRUE(IsWindow(app.seen[1].hwnd));
}
