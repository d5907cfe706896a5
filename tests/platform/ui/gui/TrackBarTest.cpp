/*
 * Sends mouse messages straight to a track bar in a window that is never shown, so no real pointer
 * is needed. The parent's window procedure collects the WM_HSCROLL codes in a shared list, which
 * is cleared before each gesture so that the exact sequence can be compared. The position carries
 * over from one gesture to the next.
 */
#include "platform/ui/TrackBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<WORD> g_codes;

LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HSCROLL)
        g_codes.push_back(LOWORD(static_cast<DWORD>(wParam)));
    return DefWindowProc(hwnd, message, wParam, lParam);
}

LPARAM at(int x, int y)
{
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

} // namespace

TEST(TrackBar, KeepsItsPositionInRangeAndTellsTheParentOfMoves)
{
    RegisterWindowClass("TrackBarTestParent", &parentProc);
    HWND parent = CreateWindowEx(0, "TrackBarTestParent", "", WS_POPUP, 0, 0, 300, 100, nullptr, 0, nullptr);
    HWND bar = CreateWindowEx(0, "msctls_trackbar32", "", WS_CHILD, 10, 10, 210, 30, parent, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    SendMessage(bar, TBM_SETRANGEMAX, FALSE, 50);
    SendMessage(bar, TBM_SETPOS, FALSE, 80);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 50); // clamped to the range
    EXPECT_EQ(SendMessage(bar, TBM_GETPAGESIZE, 0, 0), 10); // a fifth of the range
    SendMessage(bar, TBM_SETPOS, FALSE, 0);

    // A press right of the thumb: a page up, then the end of the move.
    g_codes.clear();
    // The thumb is at 0, so x = 150 lies to its right and the position grows by one page, from 0
    // to 10.
    SendMessage(bar, WM_LBUTTONDOWN, 0, at(150, 15));
    SendMessage(bar, WM_LBUTTONUP, 0, at(150, 15));
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 10);
    EXPECT_EQ(g_codes, (std::vector<WORD>{TB_PAGEDOWN, TB_ENDTRACK}));

    // Dragging the thumb to the channel's right end.
    RECT thumb{}, channel{};
    // Read after the page move, because the thumb now stands at 10.
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    g_codes.clear();
    int y = (thumb.top + thumb.bottom) / 2;
    SendMessage(bar, WM_LBUTTONDOWN, 0, at((thumb.left + thumb.right) / 2, y));
    // 20 pixels past the channel's end, yet the position stops at 50.
    SendMessage(bar, WM_MOUSEMOVE, 0, at(channel.right + 20, y));
    SendMessage(bar, WM_LBUTTONUP, 0, at(channel.right + 20, y));
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(g_codes, (std::vector<WORD>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));
    DestroyWindow(parent);
}
