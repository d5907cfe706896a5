/*
 * Places a bitmap control on a green popup window and checks the rectangle it gives itself and the
 * pixels it paints. The images are generated in memory and registered by resource id once for the
 * suite, while the parent window is made afresh for each test. A test sets alignment or
 * transparency before creating the control, loads an image by id, has the control painted, and
 * only then reads its rectangle, because the fitting happens with the painting and not in
 * SetBitmap. Pixels come either from an off-screen buffer or from a screen shot of the parent.
 */
#include "platform/ui/Resources.h"
#include "vrx/controls/VRXStaticBmp.h"

#include "ControlTesting.h"

#include <gtest/gtest.h>

namespace {

enum : UINT { IDB_WIDE = 9401, IDB_TALL = 9402, IDB_KEYED = 9403 };
// Pixels are 0xAARRGGBB, whereas a COLORREF keeps red in its low byte, so a shot's pixel is
// compared with RGB(0xD0, 0x20, 0x20) and not with kRed.
constexpr std::uint32_t kRed = 0xFFD02020, kBlue = 0xFF2040D0, kMagenta = 0xFFFF00FF;
constexpr COLORREF kCanvas = RGB(0x20, 0xA0, 0x40);

ImagePixels filled(int width, int height, std::uint32_t colour)
{
    return ImagePixels{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour)};
}

LRESULT canvasProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // TRUE tells the system that the background is already erased; other messages get the default
    // handling.
    return EraseWith(hwnd, message, wParam, kCanvas) ? TRUE : DefWindowProc(hwnd, message, wParam, lParam);
}

struct StaticBmp : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterGeneratedImage(IDB_WIDE, "PNG", [] { return filled(200, 100, kRed); });
        RegisterGeneratedImage(IDB_TALL, "PNG", [] { return filled(50, 100, kBlue); });
        // Left half magenta (the transparent colour), right half red.
        RegisterGeneratedImage(IDB_KEYED, "PNG", [] {
            // Rows are 40 pixels wide, so columns 0 to 19 of each row turn magenta and 20 to 39
            // stay red.
            ImagePixels p = filled(40, 20, kRed);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    p.pixels[std::size_t(y) * 40 + x] = kMagenta;
            return p;
        });
        RegisterWindowClass("StaticBmpTestCanvas", &canvasProc);
    }
    void SetUp() override
    {
        parent.m_hWnd = CreateWindowEx(0, "StaticBmpTestCanvas", "", WS_POPUP, 100, 100, 300, 200, nullptr, 0,
                                       nullptr);
        ASSERT_NE(parent.m_hWnd, nullptr);
    }
    void TearDown() override
    {
        DestroyWindow(parent.m_hWnd);
        parent.m_hWnd = nullptr;
    }
    // The control's rectangle in the parent's client area.
    RECT placement(const CWnd& control) const
    {
        RECT r;
        control.GetWindowRect(&r);
        // Window rectangles are in screen coordinates, which a null source window stands for. A
        // RECT is mapped as its two corner points.
        MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    static std::vector<std::uint32_t> painted(CWnd& control, int width, int height)
    {
        return PaintedPixels(control, width, height, false);
    }
    struct Parent : CWnd {
        // Runs before CWnd's destructor, which therefore finds no handle; the window itself is
        // made and destroyed by the direct calls in SetUp and TearDown.
        ~Parent() override { m_hWnd = nullptr; }
    } parent;
};

} // namespace

TEST_F(StaticBmp, KeepAspectFitsTheControlAroundTheImageOnce)
{
    struct Case {
        const char* what;
        RECT control;
        int align;
        DWORD exStyle;
        RECT placed;
    };
    // The wide image is 200 x 100, so a 100 x 100 control scales it by one half to 100 x 50 and
    // leaves 50 rows to share out: 25 above when centred, hence top 10 + 25 = 35. In the client
    // edge case the place 0, 35, 100, 85 grows by 2 on each side to -2, 33, 102, 87, and the left
    // edge is then held at 0.
    const Case cases[] = {
        {"centred: 100 x 50, 25 down", {10, 10, 110, 110}, 1, 0, {10, 35, 110, 85}},
        {"at the start", {10, 10, 110, 110}, 0, 0, {10, 10, 110, 60}},
        {"at the end", {10, 10, 110, 110}, 2, 0, {10, 60, 110, 110}},
        {"a wide control: full height, centred across", {0, 0, 200, 50}, 1, 0, {50, 0, 150, 50}},
        {"a client edge grows the place by 2, the left edge not below 0", {0, 10, 100, 110}, 1, WS_EX_CLIENTEDGE,
         {0, 33, 102, 87}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CVRXStaticBmp logo;
        logo.m_nAlign = c.align;
        ASSERT_TRUE(logo.CreateEx(c.exStyle, "Static", "", WS_CHILD | SS_BITMAP, c.control, &parent, 1));
        ASSERT_EQ(logo.SetBitmap(IDB_WIDE), S_OK);
        // Called for its effect alone: the control takes its fitted place while painting.
        painted(logo, 200, 200);
        RECT r = placement(logo);
        EXPECT_EQ(r.left, c.placed.left);
        EXPECT_EQ(r.top, c.placed.top);
        EXPECT_EQ(r.right, c.placed.right);
        EXPECT_EQ(r.bottom, c.placed.bottom);
    }
}

TEST_F(StaticBmp, ALaterBitmapIsStretchedIntoThePlaceAlreadyMade)
{
    CVRXStaticBmp logo;
    ASSERT_TRUE(logo.Create("Static", "", WS_CHILD | SS_BITMAP, RECT{10, 10, 110, 110}, &parent, 1));
    ASSERT_EQ(logo.SetBitmap(IDB_WIDE), S_OK);
    painted(logo, 100, 100);
    ASSERT_EQ(logo.SetBitmap(IDB_TALL), S_OK);
    // Fitting the 50 x 100 image anew would give 25 x 50. Blue in both the first and the last
    // corner of the 100 x 50 client shows that it was stretched instead.
    std::vector<std::uint32_t> pixels = painted(logo, 100, 100);
    RECT r = placement(logo);
    EXPECT_EQ(r.top, 35);
    EXPECT_EQ(RectWidth(r), 100);
    EXPECT_EQ(RectHeight(r), 50);
    // The tall image covers the whole 100 x 50 client, distorted.
    EXPECT_EQ(pixels[0], kBlue & 0xFFFFFF);
    EXPECT_EQ(pixels[49 * 100 + 99], kBlue & 0xFFFFFF);
    EXPECT_EQ(pixels[60 * 100 + 50], 0xFFFFFFu); // below the client: not drawn
}

TEST_F(StaticBmp, AMissingBitmapFailsAndDrawsNothing)
{
    CVRXStaticBmp logo;
    ASSERT_TRUE(logo.Create("Static", "", WS_CHILD | SS_BITMAP, RECT{10, 10, 110, 110}, &parent, 1));
    ASSERT_EQ(logo.SetBitmap(IDB_WIDE), S_OK);
    // The failed load also drops the wide image, otherwise the middle pixel checked below would be
    // red.
    EXPECT_EQ(logo.SetBitmap(9499), E_FAIL);
    std::vector<std::uint32_t> pixels = painted(logo, 100, 100);
    EXPECT_EQ(pixels[50 * 100 + 50], 0xFFFFFFu);
    EXPECT_EQ(RectHeight(placement(logo)), 100); // no placement without a bitmap
}

TEST_F(StaticBmp, AnAutoSizedTransparentLogoShowsTheParentThroughItsKeyColour)
{
    CVRXStaticBmp logo;
    logo.m_bAutoSize = true;
    logo.m_bTransparent = true;
    logo.m_crTransparent = RGB(255, 0, 255);
    ASSERT_TRUE(logo.Create("Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, RECT{30, 30, 130, 130}, &parent, 1));
    ASSERT_EQ(logo.SetBitmap(IDB_KEYED), S_OK);
    ShowWindow(parent.m_hWnd, SW_SHOW);
    // The control starts at 30, 30 and the image is 40 x 20, so the parent's pixel 60, 40 is the
    // image's 30, 10 in the red half, and 40, 40 is its 10, 10 in the magenta half.
    wxImage shot = ScreenShotOfClient(parent.m_hWnd, 300, 200, artifactPath("static-bitmap.png"),
                                      [&](const wxImage& s) {
                                          return ShotPixel(s, 60, 40) == RGB(0xD0, 0x20, 0x20) &&
                                                 ShotPixel(s, 40, 40) == kCanvas;
                                      });
    ASSERT_TRUE(shot.IsOk());
    RECT r = placement(logo);
    EXPECT_EQ(RectWidth(r), 40);
    EXPECT_EQ(RectHeight(r), 20);
    EXPECT_EQ(ShotPixel(shot, 60, 40), RGB(0xD0, 0x20, 0x20));
    EXPECT_EQ(ShotPixel(shot, 40, 40), kCanvas); // magenta is not drawn
    // This point lies inside the 100 x 100 rectangle given at creation but outside the 40 x 20 one
    // left after sizing.
    EXPECT_EQ(ShotPixel(shot, 100, 100), kCanvas); // the control shrank to the bitmap
}
