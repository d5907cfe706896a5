/*
 * Clicks the arrows of an up-down control and checks the notice its parent gets, the position and
 * the buddy edit's text. The parent's window procedure records each UDN_DELTAPOS in a shared list
 * and answers from a shared flag, which the test raises to refuse a step. The list is never
 * cleared, so the waits go by its length, 1, 2, then 3, and the last comparison covers the whole
 * run.
 */
#include "platform/ui/SpinButton.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kSpinId = 7;

struct Step {
    int pos;
    int delta;
    bool operator==(const Step&) const = default;
};

std::vector<Step> g_steps;
bool g_keep = false;

LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NOTIFY carries other notices too, so the code is read through NMHDR before lParam is
    // taken for the larger NMUPDOWN.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UDN_DELTAPOS) {
        auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        EXPECT_EQ(wParam, static_cast<WPARAM>(kSpinId));
        g_steps.push_back({step->iPos, step->iDelta});
        // Nonzero refuses the step, zero lets it happen.
        return g_keep ? 1 : 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int position(HWND spin)
{
    return static_cast<int>(SendMessage(spin, UDM_GETPOS32, 0, 0));
}

} // namespace

// The arrows pressed with the pointer: the parent hears of each step before
// it happens and may keep the position; the buddy edit shows it.
TEST(SpinButton, ArrowsStepThePositionAsTheParentAllows)
{
    RegisterWindowClass("SpinButtonTestParent", &parentProc);
    HWND parent = CreateWindowEx(0, "SpinButtonTestParent", "", WS_POPUP | WS_VISIBLE, 20, 20, 200, 160, nullptr, 0,
                                 nullptr);
    // Made before the spin, because UDS_AUTOBUDDY picks the window preceding it in z-order.
    HWND edit = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 24, parent, 6, nullptr);
    HWND spin = CreateWindowEx(0, UPDOWN_CLASS, "", WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT, 90, 10,
                               18, 56, parent, kSpinId, nullptr);
    ASSERT_NE(spin, nullptr);
    ASSERT_TRUE(waitFor([&] { return WxWidgetOf(spin)->IsShownOnScreen(); }));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit);

    SendMessage(spin, UDM_SETRANGE32, 150, static_cast<LPARAM>(-150)); // taken in order
    int low = 0, high = 0;
    SendMessage(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, -150);
    EXPECT_EQ(high, 150);
    EXPECT_EQ(SendMessage(spin, UDM_SETPOS32, 0, 500), 0); // the previous position
    EXPECT_EQ(position(spin), 150) << "kept within the range";
    SendMessage(spin, UDM_SETPOS32, 0, 100);
    EXPECT_EQ(GetWindowTextString(edit), "100");

    RECT r;
    GetClientRect(spin, &r);
    // An eighth of the height from either end falls well inside one arrow: for a height of 56, 7
    // and 49.
    const int x = r.right / 2, up = r.bottom / 8, down = r.bottom - r.bottom / 8;
    clickOn(spin, x, up);
    ASSERT_TRUE(waitFor([&] { return !g_steps.empty(); }));
    EXPECT_EQ(position(spin), 101);
    EXPECT_EQ(GetWindowTextString(edit), "101");
    clickOn(spin, x, down);
    ASSERT_TRUE(waitFor([&] { return g_steps.size() == 2; }));
    EXPECT_EQ(position(spin), 100);

    g_keep = true;
    clickOn(spin, x, up);
    ASSERT_TRUE(waitFor([&] { return g_steps.size() == 3; }));
    // The notice precedes the move, so the wait leaves time for a refused step to show if it were
    // applied after all.
    pump(100);
    EXPECT_EQ(position(spin), 100) << "the parent kept the position";
    EXPECT_EQ(GetWindowTextString(edit), "100");
    EXPECT_EQ(g_steps, (std::vector<Step>{{100, 1}, {101, -1}, {100, 1}}));
    g_keep = false;
    DestroyWindow(parent);
}
