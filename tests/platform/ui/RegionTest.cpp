/*
 * Checks regions as plain sets of rectangles and as the shape of a window. The first test builds
 * them from a list or from two corners and reads them back as rectangles, points and a bounding
 * box; the second hands them to a window and follows their ownership through removal and
 * destruction.
 */
#include "platform/ui/Region.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

TEST(Region, RectanglesAndBox)
{
    HRGN r = ExtCreateRegion({RECT{0, 0, 4, 1}, RECT{2, 1, 3, 2}, RECT{5, 5, 5, 9}}); // the last one is empty
    std::vector<RECT> rects;
    ASSERT_TRUE(GetRegionData(r, rects));
    EXPECT_EQ(rects.size(), 2u);
    EXPECT_TRUE(PtInRegion(r, 3, 0));
    EXPECT_FALSE(PtInRegion(r, 4, 0)); // right and bottom edges are outside
    EXPECT_FALSE(PtInRegion(r, 0, 1));
    RECT box;
    // The box spans x 0 to 4 and y 0 to 2; had the empty rectangle counted, it would reach 5 and
    // 9.
    EXPECT_EQ(GetRgnBox(r, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 2);
    DeleteObject(r);

    CRgn rgn;
    ASSERT_TRUE(rgn.CreateRectRgn(10, 10, 0, 0)); // corners in any order
    EXPECT_TRUE(rgn.PtInRegion(0, 0));
    EXPECT_FALSE(rgn.CreateRectRgn(0, 0, 1, 1)); // already holds one
    // The refused call above left the 10 by 10 region in place.
    EXPECT_EQ(GetRgnBox(rgn, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 10);
}

TEST(Region, WindowOwnsItsRegionUntilReplacedOrGone)
{
    ui::SetUiThread();
    HWND hwnd = CreateWindowEx(0, "RegionTestWnd", "", WS_POPUP, 0, 0, 20, 20, nullptr, 0, nullptr);
    ASSERT_NE(hwnd, nullptr);
    CRgn copy;
    copy.CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), RGN_ERROR); // no region yet

    EXPECT_EQ(SetWindowRgn(hwnd, CreateRectRgn(2, 2, 8, 8), FALSE), 1);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), SIMPLEREGION);
    EXPECT_TRUE(copy.PtInRegion(2, 2));
    EXPECT_FALSE(copy.PtInRegion(1, 1));

    EXPECT_EQ(SetWindowRgn(hwnd, nullptr, FALSE), 1); // removes the shape
    EXPECT_EQ(GetWindowRgn(hwnd, copy), RGN_ERROR);

    SetWindowRgn(hwnd, CreateRectRgn(0, 0, 5, 5), FALSE);
    DestroyWindow(hwnd);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), RGN_ERROR);
    EXPECT_EQ(SetWindowRgn(hwnd, CreateRectRgn(0, 0, 5, 5), FALSE), 0); // taken and freed all the same
}
