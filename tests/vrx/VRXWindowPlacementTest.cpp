#include "vrx/VRXWindowPlacement.h"

#include "platform/win/Profile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

namespace {

class VRXWindowPlacementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        setenv("MELODARA_MACHINE_DIR", config.file("machine").c_str(), 1);
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
    }
    TempDir config;
};

TEST_F(VRXWindowPlacementTest, OnScreenTest)
{
    std::vector<RECT> primary = {{0, 0, 1280, 1024}};
    std::vector<RECT> two = {{0, 0, 1280, 1024}, {-1920, 0, 0, 1080}};
    struct Case {
        RECT normal;
        bool onPrimary, onTwo;
    } cases[] = {
        {{100, 100, 400, 300}, true, true},
        {{-2000, 0, -1000, 600}, false, true},  // on the left screen only
        {{-3000, 0, -2500, 600}, false, false}, // beyond every screen
        {{1280, 0, 1600, 400}, false, false},   // touching the edge is not on it
        {{1270, 1010, 1600, 1400}, true, true}, // a corner on screen
    };
    for (const Case& c : cases) {
        CVRXWindowPlacement wp;
        wp.rcNormalPosition = c.normal;
        EXPECT_EQ(wp.IsOnScreen(primary), c.onPrimary) << c.normal.left;
        EXPECT_EQ(wp.IsOnScreen(two), c.onTwo) << c.normal.left;
    }
}

TEST_F(VRXWindowPlacementTest, RoundTripThroughTheProfile)
{
    CVRXWindowPlacement fresh;
    EXPECT_EQ(fresh.length, 44u);
    EXPECT_EQ(fresh.showCmd, CVRXWindowPlacement::kNotRead);

    CVRXWindowPlacement saved;
    saved.flags = 0;
    saved.showCmd = SW_SHOWMAXIMIZED;
    saved.ptMinPosition = {-1, -2};
    saved.ptMaxPosition = {3, 4};
    saved.rcNormalPosition = {10, 20, 610, 420};
    saved.Save("PosDlgSearchStation");
    EXPECT_EQ(static_cast<int>(GetProfileInt("PosDlgSearchStation", "wp.ptMinPosition.y", 0)), -2);
    EXPECT_EQ(GetProfileInt("PosDlgSearchStation", "wp.right", 0), 610u);

    CVRXWindowPlacement loaded;
    loaded.Load("PosDlgSearchStation");
    EXPECT_EQ(loaded.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(loaded.ptMinPosition.x, -1);
    EXPECT_EQ(loaded.ptMaxPosition.y, 4);
    EXPECT_EQ(loaded.rcNormalPosition.left, 10);
    EXPECT_EQ(loaded.rcNormalPosition.bottom, 420);

    // A section with only some values changes only those fields.
    WriteProfileInt("Partial", "wp.left", 77);
    CVRXWindowPlacement partial = saved;
    partial.Load("Partial");
    EXPECT_EQ(partial.rcNormalPosition.left, 77);
    EXPECT_EQ(partial.rcNormalPosition.right, 610);
    EXPECT_EQ(partial.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
}

// A real frame on the X server (the tests run under Xvfb).
bool StartWx()
{
    if (!std::getenv("DISPLAY"))
        return false;
    static int argc = 1;
    static char name[] = "vrx_tests";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

// Waits (up to 10 s) until the X server has the frame at the rectangle and
// wx has taken in every answer up to that one. wx sets its own rectangle
// when a move or resize is asked for, so that alone would not show that the
// answers to an earlier request are still on their way: arriving late, they
// would change the frame under the test. The screen position is asked of
// the server, and the server moves and resizes in one step.
wxRect Settle(wxFrame* frame, const wxRect& expected)
{
    for (int i = 0; i < 1000; ++i) {
        wxTheApp->Yield(true);
        bool onServer = frame->ClientToScreen(wxPoint(0, 0)) == expected.GetTopLeft();
        wxTheApp->Yield(true);
        if (onServer && frame->GetRect() == expected)
            break;
        wxMilliSleep(10);
    }
    return frame->GetRect();
}

TEST_F(VRXWindowPlacementTest, RestoresAFrameOnlyOnScreen)
{
    if (!StartWx())
        GTEST_SKIP() << "no display";
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Placement", wxPoint(100, 120), wxSize(400, 300));
    frame->Show();
    ASSERT_EQ(Settle(frame, wxRect(100, 120, 400, 300)), wxRect(100, 120, 400, 300));

    CVRXWindowPlacement wp;
    wp.Read(frame);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 400);
    wp.Save("PosDlgSearchStation");

    frame->SetSize(300, 200, 500, 350);
    ASSERT_EQ(Settle(frame, wxRect(300, 200, 500, 350)), wxRect(300, 200, 500, 350));
    CVRXWindowPlacement restore;
    EXPECT_TRUE(restore.Restore(frame, "PosDlgSearchStation"));
    wxRect r = Settle(frame, wxRect(100, 120, 400, 300));
    EXPECT_EQ(r, wxRect(100, 120, 400, 300));

    // Saved off every screen: not applied, the frame stays.
    WriteProfileInt("Gone", "wp.showCmd", SW_SHOWNORMAL);
    WriteProfileInt("Gone", "wp.left", -2000);
    WriteProfileInt("Gone", "wp.right", -1000);
    WriteProfileInt("Gone", "wp.top", 0);
    WriteProfileInt("Gone", "wp.bottom", 600);
    CVRXWindowPlacement gone;
    EXPECT_FALSE(gone.Restore(frame, "Gone"));
    EXPECT_EQ(Settle(frame, r), r);

    // Never saved: the frame's own placement is applied again.
    CVRXWindowPlacement never;
    EXPECT_TRUE(never.Restore(frame, "NeverSaved"));
    EXPECT_EQ(Settle(frame, r), r);
    frame->Destroy();
    wxEntryCleanup();
}

} // namespace
