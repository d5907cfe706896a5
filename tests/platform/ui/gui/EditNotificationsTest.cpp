// An edit tells its parent of what the user does in it: each change of its
// text and each time the focus leaves it, by clicks and keys.
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kFirstEdit = 11;
constexpr int kSecondEdit = 12;

// The edits' notifications as "id:code".
std::vector<std::string> g_heard;

LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && lParam)
        g_heard.push_back(std::to_string(LOWORD(static_cast<DWORD>(wParam))) + ":" +
                          (HIWORD(static_cast<DWORD>(wParam)) == EN_CHANGE      ? "change"
                           : HIWORD(static_cast<DWORD>(wParam)) == EN_KILLFOCUS ? "lost focus"
                                                                                : "other"));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

int Count(const std::string& entry)
{
    return static_cast<int>(std::count(g_heard.begin(), g_heard.end(), entry));
}

} // namespace

TEST(EditNotifications, TheParentHearsOfEachChangeAndEachLossOfTheFocus)
{
    RegisterWindowClass("EditNotificationsParent", &parentProc);
    HWND parent = CreateWindowEx(0, "EditNotificationsParent", "", WS_POPUP | WS_VISIBLE, 40, 40, 260, 120, nullptr, 0,
                                 nullptr);
    HWND first = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 200, 24, parent,
                                kFirstEdit, nullptr);
    HWND second = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 50, 200, 24, parent,
                                 kSecondEdit, nullptr);
    ASSERT_TRUE(waitFor([&] { return WxWidgetOf(second) && WxWidgetOf(second)->IsShownOnScreen(); }));

    clickOn(first);
    ASSERT_TRUE(waitForFocusIn(first));
    pressKey('a');
    ASSERT_TRUE(waitFor([&] { return GetWindowTextString(first) == "a"; }));
    EXPECT_EQ(Count("11:change"), 1);
    EXPECT_EQ(Count("11:lost focus"), 0) << "the focus is still there";

    // A click elsewhere takes the focus: the first edit says so once.
    clickOn(second);
    ASSERT_TRUE(waitForFocusIn(second));
    ASSERT_TRUE(waitFor([] { return Count("11:lost focus") == 1; }));
    pressKey('b');
    ASSERT_TRUE(waitFor([&] { return GetWindowTextString(second) == "b"; }));
    // Back by a click: now the second edit lost it.
    clickOn(first);
    ASSERT_TRUE(waitForFocusIn(first));
    ASSERT_TRUE(waitFor([] { return Count("12:lost focus") == 1; }));
    pump(100);
    EXPECT_EQ(Count("11:lost focus"), 1);
    EXPECT_EQ(Count("12:change"), 1);
    EXPECT_EQ(Count("11:change"), 1);
    EXPECT_EQ(Count("11:other") + Count("12:other"), 0);
    DestroyWindow(parent);
}
