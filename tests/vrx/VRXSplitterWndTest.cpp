// The splitter as the main frame uses it: a task pane view in pane 0 and
// several views in pane 1, sizes kept in the profile, one column hidden.
#include "vrx/VRXSplitterWnd.h"

#include "platform/win/Profile.h"
#include "support/RegistryEnv.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

namespace {

// The factory hands over ownership of the new window, or null when it cannot be created, so the
// splitter does not receive an object without a window.
CVRXSplitterWnd::ViewFactory plainView()
{
    return [](CWnd* parent, UINT id, const RECT& rect) {
        auto view = std::make_unique<CWnd>();
        if (!view->CreateEx(0, "SplitterTestView", "", WS_CHILD | WS_VISIBLE, rect, parent, id))
            return std::unique_ptr<CWnd>();
        return view;
    };
}

// Screen coordinates are turned into those of the parent, so the result does not depend on where
// the frame stands.
RECT placeOf(const CWnd* wnd)
{
    RECT r;
    ::GetWindowRect(wnd->m_hWnd, &r);
    wnd->GetParent()->ScreenToClient(&r);
    return r;
}

// Members are destroyed in reverse order, so the frame goes before env. The splitters made by
// makeSplitter are locals of the tests and go before both: they save their sizes on destruction,
// and the store has to be there still.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come before the first window is created, as this thread makes and drives all
        // windows of the tests.
        ui::SetUiThread();
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Audio Studio"));
        ASSERT_TRUE(frame.CreateEx(0, "SplitterTestFrame", "", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
        frame.ShowWindow(SW_SHOW);
    }
    // The frame's splitter: custom layout, persisted, thin border.
    std::unique_ptr<CVRXSplitterWnd> makeSplitter(int extraViews)
    {
        auto splitter = std::make_unique<CVRXSplitterWnd>(TRUE, TRUE, 0, TRUE, FALSE);
        // The empty factory leaves pane 1 without a view. The views added below are then numbered
        // from 0, so GetView(1, 0) is the first of them.
        splitter->CreateSplit(&frame, plainView(), {}, TRUE, AFX_IDW_PANE_FIRST);
        for (int i = 0; i < extraViews; ++i)
            splitter->AddView(1, plainView());
        return splitter;
    }
    RegistryEnv env;
    CWnd frame;
};

TEST_F(SplitterTest, PaneSizesFromTheProfile)
{
    struct Case {
        const char* stored; // null: no value
        int hiddenCol;
        int firstWidth;     // of the window in cell (0, 0)
        // The first field is the hidden column, the second and fourth are the widths of the two
        // panes. In a splitter 800 wide the saved widths add up to 799, as in 150 + 649 or 204 +
        // 595. The second pane takes what is left, so a stored 584 is saved as 595.
        const char* savedAfter;
    } cases[] = {
        {nullptr, -1, 150, "-1 150 -1 649"},
        {"-1 204 -1 584", -1, 204, "-1 204 -1 595"},
        // Column 0 hidden: the former second pane fills the splitter.
        {"0 204 -1 584", 0, 800, "0 204 -1 595"},
        // Fields that cannot be read keep the sizes the splitter had.
        {"-1 x", -1, 100, "-1 100 -1 699"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        WriteProfileString("SplitterWnd", "Panes_0", c.stored);
        auto splitter = makeSplitter(1);
        // Both windows are remembered before the sizes are loaded, because with column 0 hidden
        // GetFirstPane answers with the window that was second until then.
        CWnd* first = splitter->GetFirstPane();
        CWnd* second = splitter->GetView(1, 0);
        // The splitter needs its full size before the load, so that there are 800 units to share
        // out. In the unreadable case the first pane ends at 100, the size panes start with.
        splitter->MoveWindow(0, 0, 800, 600);
        splitter->LoadPaneSizes(-1);
        EXPECT_EQ(splitter->GetHiddenColumn(), c.hiddenCol);
        ASSERT_NE(splitter->GetFirstPane(), nullptr);
        EXPECT_EQ(RectWidth(placeOf(splitter->GetFirstPane())), c.firstWidth);
        if (c.hiddenCol == 0) {
            EXPECT_EQ(splitter->GetFirstPane(), second);
            EXPECT_FALSE(first->IsWindowVisible());
        } else {
            EXPECT_EQ(splitter->GetFirstPane(), first);
        }
        splitter.reset(); // saves on destruction
        EXPECT_EQ(GetProfileString("SplitterWnd", "Panes_0", ""), c.savedAfter);
    }
}

// The parent is 0 by 0 and no MoveWindow follows, so nothing replaces the starting size of 100
// that both panes have.
TEST_F(SplitterTest, SizesNeverLaidOutAreSavedAs100)
{
    auto splitter = std::make_unique<CVRXSplitterWnd>(TRUE, TRUE, 0, TRUE, FALSE);
    CWnd empty;
    ASSERT_TRUE(empty.CreateEx(0, "SplitterTestFrame", "", WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0));
    splitter->CreateSplit(&empty, plainView(), {}, TRUE, AFX_IDW_PANE_FIRST);
    splitter->SavePaneSizes(-1);
    EXPECT_EQ(GetProfileString("SplitterWnd", "Panes_0", ""), "-1 100 -1 100");
}

TEST_F(SplitterTest, ViewsOfAPaneShowOneAtATime)
{
    // No extra views, so pane 1 is empty and the first AddView answers with index 0.
    auto splitter = makeSplitter(0);
    EXPECT_EQ(splitter->AddView(1, plainView()), 0);
    EXPECT_EQ(splitter->AddView(1, plainView()), 1);
    // The newest view is shown with the pane's id, the older one hidden with 0.
    EXPECT_EQ(splitter->GetSecondPane(), splitter->GetView(1, 1));
    EXPECT_EQ(splitter->GetView(1, 0)->GetDlgCtrlID(), 0);
    EXPECT_FALSE(splitter->GetView(1, 0)->IsWindowVisible());
    EXPECT_EQ(splitter->AddView(1, plainView()), 2);
    EXPECT_EQ(splitter->AddView(1, {}), -1) << "a view that cannot be made";
    EXPECT_EQ(splitter->GetSecondPane(), splitter->GetView(1, 2)) << "and the shown one stays";

    splitter->ShowView(-1, 1); // after the last comes the first
    EXPECT_EQ(splitter->GetCurrentView(1), 0);
    EXPECT_EQ(splitter->GetSecondPane(), splitter->GetView(1, 0));
    // An index of 0 or more picks that view directly, while the -1 above steps on from the current
    // one, there from 2 round to 0.
    splitter->ShowView(2, 1);
    EXPECT_EQ(splitter->GetSecondPane(), splitter->GetView(1, 2));
    EXPECT_TRUE(splitter->GetView(1, 2)->IsWindowVisible());
    EXPECT_FALSE(splitter->GetView(1, 0)->IsWindowVisible());
}

TEST_F(SplitterTest, HiddenColumnComesBackInItsPlace)
{
    auto splitter = makeSplitter(1);
    splitter->MoveWindow(0, 0, 800, 600);
    // Taken before anything is hidden: the pane getters follow the visible layout, and the test
    // has to recognise the same two windows afterwards.
    CWnd* first = splitter->GetFirstPane();
    CWnd* second = splitter->GetSecondPane();
    splitter->TogglePane(1);
    EXPECT_EQ(splitter->GetHiddenColumn(), 1);
    // The remaining pane gets the whole width, including the part the bar took up.
    EXPECT_EQ(RectWidth(placeOf(first)), 800);
    EXPECT_FALSE(second->IsWindowVisible());
    // Only the hidden column itself can be toggled back; a request for the other one is ignored,
    // so the two panes are not hidden together.
    splitter->TogglePane(0); // another column is hidden: nothing
    EXPECT_EQ(splitter->GetHiddenColumn(), 1);
    splitter->TogglePane(1);
    EXPECT_EQ(splitter->GetHiddenColumn(), -1);
    EXPECT_EQ(splitter->GetFirstPane(), first);
    EXPECT_EQ(splitter->GetSecondPane(), second);
    EXPECT_TRUE(second->IsWindowVisible());
}

TEST_F(SplitterTest, DraggingTheBarUnlessLocked)
{
    WriteProfileString("SplitterWnd", "Panes_0", "-1 204 -1 584");
    auto splitter = makeSplitter(1);
    splitter->MoveWindow(0, 0, 800, 600);
    splitter->LoadPaneSizes(-1);
    RECT bar = splitter->GetBarRect();
    // The middle of the bar, so that the press hits it whatever its thickness.
    const int x = (bar.left + bar.right) / 2;
    // Plays a whole drag as messages with client coordinates. The height of 300 is halfway down
    // the splitter, so only the horizontal position decides what is hit.
    auto drag = [&](int from, int to) {
        splitter->SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(from, 300));
        splitter->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(to, 300));
        splitter->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to, 300));
    };
    splitter->m_bLocked = TRUE;
    drag(x, 300);
    EXPECT_EQ(splitter->GetPaneSize(0), 204);
    splitter->m_bLocked = FALSE;
    // x still lies on the bar, because the locked drag before it did not move it.
    drag(x, 300);
    EXPECT_EQ(splitter->GetPaneSize(0), 300);
    // The bar now stands at about 300, so 100 is inside the first pane.
    drag(100, 400); // a press away from the bar drags nothing
    EXPECT_EQ(splitter->GetPaneSize(0), 300);
}

} // namespace
