/*
 * Checks the helpers for rectangles, colour-keyed regions, grey copies, text fitting and image
 * loading on inputs small enough to work out by hand. Many tests walk a table of cases and name
 * the failing one in the message. Pixels are set and read in memory, and text widths come from
 * measuring functions that the test supplies, so no font influences the results. The tests share
 * no fixture, but the image resources of the ResBitmap test are registered beyond its own scope.
 */
#include "platform/gdiplus/ResBitmap.h"
#include "platform/ui/Resources.h"
#include "vrx/GdiPlusText.h"
#include "vrx/GdiPlusTools.h"
#include "vrx/VRXWndTools.h"
#include "vrx/VrxDlgBackgroundMgr.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>

using namespace Gdiplus;

// The rectangle becomes the largest one of the image's ratio that fits the container, placed along
// the axis with room left. In the margin case, 10 on each side leaves 80 by 280; a 2:1 image
// becomes 80 by 40, and centring puts its top at 10 + (280 - 40) / 2 = 130.
TEST(GdiPlusTools, AspectFitKeepsRatioAndAligns)
{
    struct Case {
        RECT container, image;
        int align, margin;
        RECT want;
    };
    // An align of 0, 1 or 2 puts the image at the start, the centre or the end of the free axis.
    const Case cases[] = {
        {{0, 0, 200, 100}, {0, 0, 50, 50}, 1, 0, {50, 0, 150, 100}},   // wide container: full height, centred
        {{0, 0, 200, 100}, {0, 0, 50, 50}, 2, 0, {100, 0, 200, 100}},  // pushed to the end
        {{0, 0, 100, 300}, {0, 0, 40, 20}, 0, 0, {0, 0, 100, 50}},     // tall container: full width, at the top
        {{0, 0, 100, 300}, {0, 0, 40, 20}, 1, 10, {10, 130, 90, 170}}, // margin shrinks the container
        {{100, 100, 0, 0}, {0, 0, 40, 20}, 1, 0, {0, 25, 100, 75}},    // reversed container is normalised
        {{0, 0, 0, 100}, {0, 0, 40, 20}, 1, 0, {0, 0, 40, 20}},        // empty container: unchanged
    };
    for (const Case& c : cases) {
        // The rectangle is both input and output: it brings the image's size and returns the
        // placement.
        RECT r = c.image;
        AspectFitRect(c.container, r, c.align, c.margin);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

// The four edges are rounded, and the size is the difference of the rounded edges. The right edge
// is 1.4 + 2.2 = 3.6, which becomes 4 in both modes; the left edge 1.4 becomes 1 with true
// (nearest) and 2 with false (away from zero), so the width is 3 or 2.
TEST(GdiPlusTools, RectFRoundingAwayFromZero)
{
    Rect r;
    RectFToRect(RectF{1.4f, -1.6f, 2.2f, 3.0f}, r, true);
    EXPECT_EQ(r, (Rect{1, -2, 3, 3})); // edges 1, -2, 4 (3.6), 1 (1.4)
    RectFToRect(RectF{1.4f, -1.6f, 2.2f, 3.0f}, r, false);
    EXPECT_EQ(r, (Rect{2, -2, 2, 4})); // edges 2, -2, 4, 2
}

TEST(GdiPlusTools, ColorKeyRegionRunsAndAllKeyBitmap)
{
    const ARGB key = 0xFFFF00FF;
    Bitmap b(4, 2, key);
    b.SetPixel(1, 0, 0xFF000000);
    // Differs from its black neighbour but is not the key either, so both must join in one run two
    // pixels wide.
    b.SetPixel(2, 0, 0xFF000001);
    b.SetPixel(3, 1, 0xFF000000);
    PixelRegion outside;
    ASSERT_EQ(BuildColorKeyRegion(outside, b, key, false), Ok);
    // One rectangle for each run in a row: x 1 to 2 in row 0, and x 3 in row 1.
    ASSERT_EQ(outside.rects.size(), 2u);
    EXPECT_EQ(outside.rects[0], (Rect{1, 0, 2, 1}));
    EXPECT_EQ(outside.rects[1], (Rect{3, 1, 1, 1}));
    EXPECT_FALSE(outside.Contains(0, 0));

    // With true the region is made of the key pixels, the complement of the one above.
    PixelRegion inside;
    BuildColorKeyRegion(inside, b, key, true);
    EXPECT_TRUE(inside.Contains(0, 0));
    EXPECT_FALSE(inside.Contains(1, 0));

    // A bitmap that is all key gives the whole bitmap, not an empty region.
    PixelRegion all;
    BuildColorKeyRegion(all, Bitmap(3, 3, key), key, false);
    ASSERT_EQ(all.rects.size(), 1u);
    EXPECT_EQ(all.rects[0], (Rect{0, 0, 3, 3}));
}

TEST(GdiPlusTools, TransformRectMovesBothCorners)
{
    // Matrix operations change the matrix in place, so this lets a table row build a finished one
    // in an expression.
    auto make = [](auto build) {
        Matrix m;
        build(m);
        return m;
    };
    struct Case {
        const char* what;
        Matrix matrix;
        Rect want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Rect R{10, 20, 30, 40};
    // Rotation traced: the corners (10, 20) and (40, 60) map to (-20, 10) and (-60, 40), and
    // sorting them gives left -60, top 10, size 40 by 30. With the translation first, x grows by
    // 100 before the turn and so ends up in y, giving top 110. A result that is no number or does
    // not fit an int leaves the rectangle as it was.
    const Case cases[] = {
        {"identity", Matrix(), R},
        {"translate", make([](Matrix& m) { m.Translate(5, -5); }), {15, 15, 30, 40}},
        {"scale", make([](Matrix& m) { m.Scale(2, 0.5f); }), {20, 10, 60, 20}},
        // (x, y) -> (-y, x): the corners swap sides, the size stays positive.
        {"rotate 90", make([](Matrix& m) { m.Rotate(90); }), {-60, 10, 40, 30}},
        // Operations prepend: the translation applies before the rotation.
        {"rotate then translate", make([](Matrix& m) { m.Rotate(90), m.Translate(100, 0); }), {-60, 110, 40, 30}},
        {"not invertible still maps", make([](Matrix& m) { m.Scale(0, 1); }), {0, 20, 0, 40}},
        {"broken matrix", Matrix(nan, 0, 0, 1, 0, 0), R},
        {"result beyond INT", make([](Matrix& m) { m.Translate(3e9f, 0); }), R},
    };
    for (const Case& c : cases) {
        Rect r = R;
        TransformRect(r, &c.matrix);
        EXPECT_EQ(r, c.want) << c.what;
    }
    // Confirms that the matrix of the "not invertible" row really is singular, so that row tests
    // what it says.
    EXPECT_FALSE(make([](Matrix& m) { m.Scale(0, 1); }).IsInvertible());
    Rect r = R;
    // Without a matrix the rectangle stays as it is.
    TransformRect(r, nullptr);
    EXPECT_EQ(r, R);
}

TEST(GdiPlusTools, RegionFromBitmapCutsTheKeyColour)
{
    auto bitmapOf = [](std::uint32_t background, std::uint32_t corners) {
        std::vector<std::uint32_t> px(6 * 4, background); // 0x00RRGGBB
        // The corners of a 6 by 4 image stored row by row: the last row starts at 3 * 6 = 18 and
        // ends at 23.
        for (int i : {0, 5, 18, 23})
            px[static_cast<std::size_t>(i)] = corners;
        auto b = std::make_unique<CBitmap>();
        b->CreateBitmap(6, 4, 1, 32, px.data());
        return b;
    };
    auto magenta = bitmapOf(0xFFFFFF, 0xFF00FF);
    CRgn outside, inside;
    ASSERT_TRUE(CreateRegionFromBitmap(*magenta, outside, RGB(255, 0, 255), false));
    ASSERT_TRUE(CreateRegionFromBitmap(*magenta, inside, RGB(255, 0, 255), true));
    for (POINT p : {POINT{0, 0}, POINT{5, 0}, POINT{0, 3}, POINT{5, 3}}) {
        EXPECT_FALSE(outside.PtInRegion(p.x, p.y)) << p.x << "," << p.y;
        EXPECT_TRUE(inside.PtInRegion(p.x, p.y)) << p.x << "," << p.y;
    }
    EXPECT_TRUE(outside.PtInRegion(1, 0));
    EXPECT_TRUE(outside.PtInRegion(3, 2));
    EXPECT_FALSE(inside.PtInRegion(3, 2));
    RECT box;
    // The missing corners make the region complex, yet its box is still the full 6 by 4, because
    // other pixels touch every edge.
    EXPECT_EQ(GetRgnBox(outside, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.bottom, 4);

    // The key is a COLORREF (0x00BBGGRR), the pixels 0x00RRGGBB.
    auto odd = bitmapOf(0x000000, 0x102030);
    CRgn keyed;
    // Magenta reads the same with red and blue swapped, so it could not reveal a mix-up of the two
    // layouts. This colour can: as a COLORREF it is 0x302010, as a pixel 0x102030.
    ASSERT_TRUE(CreateRegionFromBitmap(*odd, keyed, RGB(0x10, 0x20, 0x30), true));
    EXPECT_TRUE(keyed.PtInRegion(0, 0));
    EXPECT_FALSE(keyed.PtInRegion(1, 0));

    // A CRgn that already holds a region keeps it; no bitmap, no region.
    EXPECT_FALSE(CreateRegionFromBitmap(*magenta, keyed, RGB(255, 0, 255), false));
    // Had the refused call replaced the region, the white pixel at (1, 0) would now be inside.
    EXPECT_FALSE(keyed.PtInRegion(1, 0));
    CBitmap none;
    CRgn empty;
    EXPECT_FALSE(CreateRegionFromBitmap(none, empty, RGB(255, 0, 255), false));
    EXPECT_EQ(empty.GetSafeHandle(), nullptr);
}

TEST(GdiPlusTools, GreyCopyWeighsChannelsAndKeysOut)
{
    Bitmap b(3, 1);
    b.SetPixel(0, 0, 0xFFFF0000); // red: 0.3 * 255 = 76
    b.SetPixel(1, 0, 0x8000FF00); // green, half transparent: 150
    b.SetPixel(2, 0, 0xFFFF00FF); // magenta key
    std::unique_ptr<Bitmap> grey(CreateGrayedBitmap(b, 0xFFFF00FF, 0xFFFF00FF));
    // The weighted sum 76.5 comes out as 76, in all three channels alike; alpha passes through
    // unchanged, as the half transparent green pixel shows.
    EXPECT_EQ(grey->GetPixel(0, 0), MakeARGB(0xFF, 76, 76, 76));
    EXPECT_EQ(grey->GetPixel(1, 0), MakeARGB(0x80, 150, 150, 150));
    // Only the alpha of a keyed pixel matters, so its colour is left unchecked.
    EXPECT_EQ(grey->GetPixel(2, 0) >> 24, 0u);
}

TEST(WndTools, EllipsisFitsPrefixWithDotsNeverPastTheWidth)
{
    // Every character is 10 pixels wide.
    TextMeasure measure = [](const std::string& t, int maxWidth, int& fit, int& width) {
        // The contract of a measure: width receives the extent of the whole text, fit the length
        // of the prefix that fits maxWidth, and the result says whether measuring worked.
        width = static_cast<int>(t.size()) * 10;
        fit = std::min<int>(static_cast<int>(t.size()), maxWidth / 10);
        return true;
    };
    struct Case {
        int width;
        const char* text;
        bool ok;
        const char* want;
    };
    // One pixel of the rectangle stays free: 61 leaves 60 pixels, three letters and three dots. At
    // 91 the nine letters fill the remaining 90 exactly. At 31 even one letter with dots needs 40,
    // so the call fails and the text stays whole.
    const Case cases[] = {
        {61, "Grabacion", true, "Gra..."}, // room for six characters
        {91, "Grabacion", true, "Grabacion"}, // fits as it is
        {31, "Grabacion", false, "Grabacion"}, // not even "G..." fits
        {0, "", true, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(FitTextWithEllipsis(RECT{0, 0, c.width, 10}, measure, text), c.ok) << c.width;
        EXPECT_EQ(text, c.want);
        if (c.ok) {
            // The max keeps the bound at 0 for the rectangle of no width.
            EXPECT_LE(static_cast<int>(text.size()) * 10, std::max(c.width - 1, 0));
        }
    }
    // UTF-8 texts shorten by whole characters; a text cut inside one
    // cannot be measured.
    TextMeasure characters = [](const std::string& t, int maxWidth, int& fit, int& width) {
        int count = 0;
        fit = 0;
        for (std::size_t i = 0; i < t.size();) {
            unsigned char lead = static_cast<unsigned char>(t[i]);
            // The first byte tells the length of a character. Continuation bytes and four-byte
            // leads give 0, which counts as unmeasurable; the texts here need at most two bytes.
            std::size_t n = lead < 0x80 ? 1 : lead >= 0xC0 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : 0;
            // The end is checked before the continuation bytes are read, so a text cut inside a
            // character fails without reading past it.
            if (!n || i + n > t.size())
                return false;
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80)
                    return false;
            i += n;
            // Width counts characters but fit counts bytes, and fit moves only to the end of a
            // whole character.
            if (++count * 10 <= maxWidth)
                fit = static_cast<int>(i);
        }
        width = count * 10;
        return true;
    };
    // "Grabación" has nine characters in ten bytes. It fits in 91 only if characters are measured;
    // in 81 the 80 usable pixels hold five letters and the dots.
    for (auto [width, want] : {std::pair{81, "Graba..."}, std::pair{91, "Grabación"}}) {
        std::string spanish = "Grabación";
        EXPECT_TRUE(FitTextWithEllipsis(RECT{0, 0, width, 10}, characters, spanish)) << width;
        EXPECT_EQ(spanish, want);
    }
    std::string accents = "ñññññññ";
    // Seven characters need 70 pixels and 60 are usable, so three remain before the dots: six
    // bytes, not three.
    EXPECT_TRUE(FitTextWithEllipsis(RECT{0, 0, 61, 10}, characters, accents));
    EXPECT_EQ(accents, "ñññ...");

    TextMeasure broken = [](const std::string&, int, int&, int&) { return false; };
    std::string text = "Grabacion";
    // When measuring fails the call fails too, and the text is left untouched.
    EXPECT_FALSE(FitTextWithEllipsis(RECT{0, 0, 30, 10}, broken, text));
    EXPECT_EQ(text, "Grabacion");
}

TEST(DlgBackground, LayerPlacementInAllModes)
{
    const Rect R{10, 20, 200, 100};
    struct Case {
        int mode;
        Rect want;
    };
    // Modes 0 to 8 keep the image's size at the corners, edge centres and centre; 9 fills the
    // area, 10 and 11 stretch the height, 12 and 13 the width. Mode 1, for example, has its left
    // at 10 + 200 - 40 = 170. A 40 by 20 image has the ratio of the area, so 14 to 19 all fill it
    // and need the other images below to be told apart.
    const Case cases[] = {
        {0, {10, 20, 40, 20}},    {1, {170, 20, 40, 20}},   {2, {10, 100, 40, 20}},  {3, {170, 100, 40, 20}},
        {4, {10, 60, 40, 20}},    {5, {170, 60, 40, 20}},   {6, {90, 20, 40, 20}},   {7, {90, 100, 40, 20}},
        {8, {90, 60, 40, 20}},    {9, {10, 20, 200, 100}},  {10, {10, 20, 40, 100}}, {11, {170, 20, 40, 100}},
        {12, {10, 20, 200, 20}},  {13, {10, 100, 200, 20}}, {14, {10, 20, 200, 100}}, {15, {10, 20, 200, 100}},
        {16, {10, 20, 200, 100}}, {17, {10, 20, 200, 100}}, {18, {10, 20, 200, 100}}, {19, {10, 20, 200, 100}},
    };
    for (const Case& c : cases) {
        Rect d;
        ASSERT_TRUE(PlaceBackgroundLayer(c.mode, R, 40, 20, d)) << c.mode;
        EXPECT_EQ(d, c.want) << "mode " << c.mode;
    }
    // The aspect modes with an image that is not 2:1.
    Rect d;
    // Scaled to the full height of 100, a 30 by 60 image is 50 wide. It stands at the left in mode
    // 15, at 10 + 200 - 50 = 160 in mode 16 and at 10 + 150 / 2 = 85 in mode 19. In mode 18 the
    // 400 by 30 image becomes 200 by 15 and sits at the bottom, at 120 - 15 = 105.
    PlaceBackgroundLayer(15, R, 30, 60, d);
    EXPECT_EQ(d, (Rect{10, 20, 50, 100}));
    PlaceBackgroundLayer(16, R, 30, 60, d);
    EXPECT_EQ(d, (Rect{160, 20, 50, 100}));
    PlaceBackgroundLayer(18, R, 400, 30, d);
    EXPECT_EQ(d, (Rect{10, 105, 200, 15}));
    PlaceBackgroundLayer(19, R, 30, 60, d);
    EXPECT_EQ(d, (Rect{85, 20, 50, 100}));
    // The first number past the known modes is refused.
    EXPECT_FALSE(PlaceBackgroundLayer(20, R, 40, 20, d));
}

TEST(DlgBackground, SizeGripDotsAndRightToLeftMirror)
{
    const Rect R{0, 0, 100, 50};
    std::vector<Point> dots = SizeGripDots(R, false);
    // Fatal, since the loop reads all twelve: six light dots followed by their six dark partners
    // in the same order.
    ASSERT_EQ(dots.size(), 12u);
    // Light: the column nearest the corner has three dots, then two, then one.
    const Point light[] = {{97, 47}, {97, 43}, {97, 39}, {93, 47}, {93, 43}, {89, 47}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(dots[i].X, light[i].X);
        EXPECT_EQ(dots[i].Y, light[i].Y);
        EXPECT_EQ(dots[i + 6].X, light[i].X - 1); // dark one pixel up and inwards
        EXPECT_EQ(dots[i + 6].Y, light[i].Y - 1);
    }
    std::vector<Point> rtl = SizeGripDots(R, true);
    // Light dots are mirrored as 99 - x, so 97 becomes 2. The dark one is not a mirror image,
    // which would be at 3: it stays one pixel to the left of its light dot, at 1.
    EXPECT_EQ(rtl[0].X, 2);
    EXPECT_EQ(rtl[3].X, 6);
    EXPECT_EQ(rtl[5].X, 10);
    EXPECT_EQ(rtl[6].X, 1);
}

TEST(DlgBackground, BannerHeightOfOwnStretchingLayers)
{
    DlgBackgroundLayer layer;
    layer.m_mode = 12;
    // Mode 12 stretches only the width, so the height remains the image's 60.
    EXPECT_EQ(BannerLayerHeight(layer, 300, 60, true, 400, 300), 60);
    layer.m_mode = 17;
    // Here the height follows the width: 50 * 400 / 200 = 100.
    EXPECT_EQ(BannerLayerHeight(layer, 200, 50, true, 400, 300), 100);
    EXPECT_EQ(BannerLayerHeight(layer, 200, 50, false, 400, 300), 50); // global layers keep their height
    layer.m_mode = 19;
    // The image grows until it meets the nearer limit: three times for the height against four for
    // the width, hence 300.
    EXPECT_EQ(BannerLayerHeight(layer, 100, 100, true, 400, 300), 300);
}

TEST(GdiPlusText, InkBoundsAndPlacementByAlignment)
{
    Bitmap canvas(20, 10, 0xFFFFFFFF);
    int a, b, c, d;
    // A canvas of background alone has no ink; the call reports that and the bounds are not read.
    EXPECT_FALSE(FindInkBounds(canvas, a, b, c, d));
    canvas.SetPixel(3, 2, 0xFF000000);
    canvas.SetPixel(12, 7, 0xFF808080);
    ASSERT_TRUE(FindInkBounds(canvas, a, b, c, d));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
    // The bounds are the positions of the outermost ink pixels themselves, and mid-grey counts as
    // ink just as black does.
    EXPECT_EQ(c, 12);
    EXPECT_EQ(d, 7);

    struct Case {
        StringAlignment align;
        REAL origin, box;
    };
    // Ink from x 3 to 12 (9 wide), origin at 100: the new origin always
    // puts the ink's left edge on the box's start.
    for (Case k : {Case{StringAlignmentNear, 97, 100}, Case{StringAlignmentCenter, 92.5f, 95.5f},
                   Case{StringAlignmentFar, 88, 91}}) {
        REAL origin = 100, box = 0;
        // The ink is 12 - 3 = 9 wide. The box starts at 100, at 100 - 4.5 or at 100 - 9 for near,
        // centre and far, and the origin lies 3 before it in each case.
        PlaceInkAxis(k.align, origin, box, 3, 12);
        EXPECT_FLOAT_EQ(origin, k.origin) << k.align;
        EXPECT_FLOAT_EQ(box, k.box) << k.align;
    }
}

TEST(GdiPlusText, TextBoxGrowsByMarginsAndKeepsTheInkInside)
{
    struct Case {
        StringAlignment align;
        int nearMargin, farMargin;
        REAL origin, box;
    };
    // An ink box from 100, 50 wide, drawn from origin 100.
    const Case cases[] = {
        {StringAlignmentNear, 3, 5, 103, 100},   // ink moves in by the near margin
        {StringAlignmentCenter, 3, 5, 99, 96},   // box moves by half the margins
        {StringAlignmentCenter, 2, 5, 99, 97},   // half of 7 is 3
        {StringAlignmentFar, 3, 5, 95, 92},      // box keeps its far edge, ink moves in by the far margin
    };
    for (const Case& c : cases) {
        REAL origin = 100, box = 100, extent = 50;
        // Extent always grows by both margins. Centred with 3 and 5, the box moves back by 8 / 2
        // to 96 and the origin is 96 + 3 = 99; far, the box moves back by the whole 8 to 92, so
        // its far edge stays at 150.
        PlaceTextBoxAxis(c.align, origin, box, extent, c.nearMargin, c.farMargin);
        EXPECT_FLOAT_EQ(extent, 50 + c.nearMargin + c.farMargin) << c.align;
        EXPECT_FLOAT_EQ(origin, c.origin) << c.align << " " << c.nearMargin;
        EXPECT_FLOAT_EQ(box, c.box) << c.align << " " << c.nearMargin;
        // The ink starts at the origin, so it keeps the near margin inside the box.
        EXPECT_FLOAT_EQ(origin - box, static_cast<REAL>(c.nearMargin)) << c.align;
    }
}

TEST(ResBitmap, StatusSaysWhyNoImageWasLoaded)
{
    static const unsigned char notAnImage[] = "no image here";
    RegisterImageResource(9301, "PNG", notAnImage, sizeof notAnImage);
    // Six pixels for 3 by 2, generated by a function rather than decoded from data. Id 9300 is
    // deliberately not registered, for the "no such image" case.
    RegisterGeneratedImage(9302, "PNG", [] { return ImagePixels{3, 2, std::vector<std::uint32_t>(6, 0xFF336699)}; });
    struct Case {
        UINT id;
        bool loaded;
        Status status;
        UINT width;
    };
    const Case cases[] = {
        {0, false, Ok, 0},                // no id: nothing loaded, nothing wrong
        {9300, false, InvalidParameter, 0}, // no such image
        {9301, false, GenericError, 0},   // data that cannot be decoded
        {9302, true, Ok, 3},
    };
    for (const Case& c : cases) {
        ResBitmap image(nullptr, c.id, "PNG");
        EXPECT_EQ(image.GetLastStatus(), c.status) << c.id;
        EXPECT_EQ(image.GetWidth(), c.width) << c.id;
        // Loads into a fresh object, so the result of the call is checked apart from the status
        // the constructor left above.
        EXPECT_EQ(ResBitmap().LoadFromResource(nullptr, c.id, "PNG"), c.loaded) << c.id;
    }
    // A later successful load clears an earlier failure.
    ResBitmap image(nullptr, 9300, "PNG");
    ASSERT_TRUE(image.LoadFromResource(nullptr, 9302, "PNG"));
    EXPECT_EQ(image.GetLastStatus(), Ok);
    // The last pixel of the second row, which shows that the image's content arrived and not only
    // its size.
    EXPECT_EQ(image.GetPixel(2, 1), 0xFF336699u);
}
