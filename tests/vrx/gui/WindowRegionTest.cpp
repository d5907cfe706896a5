/*
 * Checks that a window region clips what a top-level window shows on screen. A popup painted in
 * one solid colour gets a region without its left strip, and a screen shot is then sampled inside
 * and outside that region.
 */
#include "platform/ui/Gdi.h"
#include "platform/ui/Region.h"
#include "platform/ui/Window.h"

#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kCanvas = RGB(0x20, 0xA0, 0x40);

LRESULT canvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    FillSolidRect(hdc, client, kCanvas);
    EndPaint(hwnd, &ps);
    return 0;
}

COLORREF pixelAt(const wxImage& shot, int x, int y)
{
    return RGB(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
}

} // namespace

TEST(WindowRegion, ATopLevelWindowShowsOnlyItsRegion)
{
    RegisterWindowClass("RegionTestCanvas", &canvasProc);
    HWND hwnd = CreateWindowEx(0, "RegionTestCanvas", "", WS_POPUP | WS_VISIBLE, 100, 100, 120, 60, nullptr, 0,
                               nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The region covers x 30 to 119, as the right and bottom edges are exclusive. Once
    // SetWindowRgn succeeds the system owns the region, so the test must not delete it.
    ASSERT_EQ(SetWindowRgn(hwnd, CreateRectRgn(30, 0, 120, 60), TRUE), 1); // the left 30 pixels cut away
    // The condition waits for canvas colour at (80, 30), inside the region.
    wxImage shot = ScreenShotOfClient(hwnd, 120, 60, artifactPath("window-region.png"),
                                      [](const wxImage& s) { return pixelAt(s, 80, 30) == kCanvas; });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(pixelAt(shot, 80, 30), kCanvas);
    EXPECT_NE(pixelAt(shot, 10, 30), kCanvas); // whatever lies below shows through
    DestroyWindow(hwnd);
}
