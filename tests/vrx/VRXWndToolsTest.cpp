/*
 * Exercises the helpers that shift a dialog's child controls and rebuild a control with another
 * style, on real child windows of a popup parent. Positions are compared in the parent's client
 * coordinates, the same ones the children are created with.
 */
#include "vrx/VRXWndTools.h"

#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

namespace {

struct ChildWindows : ::testing::Test {
    void SetUp() override
    {
        ui::SetUiThread();
        ASSERT_TRUE(parent.CreateEx(0, "", "", WS_POPUP, RECT{0, 0, 300, 200}, nullptr, 0));
    }
    HWND child(UINT id, int y, DWORD style = 0)
    {
        return CreateWindowEx(0, "Button", "x", WS_CHILD | style, 10, y, 50, 20, parent.m_hWnd, id, nullptr);
    }
    LONG top(UINT id)
    {
        // GetWindowRect answers in screen coordinates; without the conversion the result would
        // depend on where the parent stands.
        RECT r;
        GetWindowRect(GetDlgItem(parent.m_hWnd, static_cast<int>(id)), &r);
        parent.ScreenToClient(&r);
        return r.top;
    }
    CWnd parent;
};

} // namespace

TEST_F(ChildWindows, ShiftMovesOnlyControlsStrictlyBelowOrAbove)
{
    child(1, 10);
    child(2, 50);
    child(3, 90);
    // With the last flag false, the controls below y move: 90 + 30 = 120. The parent grows by the
    // same amount, from 200 to 230.
    ShiftChildCtrls(&parent, 30, 50, true, false);
    EXPECT_EQ(top(1), 10);
    EXPECT_EQ(top(2), 50); // exactly at y stays
    EXPECT_EQ(top(3), 120);
    RECT r;
    parent.GetClientRect(&r);
    EXPECT_EQ(r.bottom, 230);
    // With the last flag true, those above y move instead: 10 - 5 = 5, and the parent shrinks to
    // 225.
    ShiftChildCtrls(&parent, -5, 50, true, true);
    EXPECT_EQ(top(1), 5);
    EXPECT_EQ(top(3), 120);
    ShiftChildCtrls(&parent, 10, 500, true, false); // nothing moves, the parent keeps its size
    parent.GetClientRect(&r);
    EXPECT_EQ(r.bottom, 225);
}

TEST_F(ChildWindows, RecreateKeepsPlaceAndIdDropsText)
{
    CWnd button;
    ASSERT_TRUE(button.CreateEx(0, "Button", "Texto", WS_CHILD | BS_PUSHBUTTON, RECT{20, 30, 120, 54}, &parent, 77));
    // The button already has this style, so nothing is rebuilt and the call reports FALSE.
    EXPECT_FALSE(RecreateCtrlWithStyle(&button, &parent, 0, BS_PUSHBUTTON));
    ASSERT_TRUE(RecreateCtrlWithStyle(&button, &parent, 0, BS_DEFPUSHBUTTON));
    EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(button.GetDlgCtrlID(), 77);
    EXPECT_EQ(top(77), 30);
    EXPECT_EQ(button.GetWindowText(), "");
    // The same CWnd object must be attached to the new window, or callers holding it would lose
    // the control.
    EXPECT_EQ(parent.GetDlgItem(77), &button);
    EXPECT_TRUE(IsWindowClass(button.m_hWnd, "button"));
    EXPECT_FALSE(IsWindowClass(button.m_hWnd, "Static"));
}
