#include "vrx/VRXNinePartLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

struct Spans {
    int start[3];
    int length[3];
};

// The nine cells as the product of column and row spans.
void ExpectCells(const CVRXNinePartLayout& layout, bool source, const Spans& x, const Spans& y,
                 const std::string& what)
{
    for (int i = 0; i < CVRXNinePartLayout::kCells; ++i) {
        Rect want{x.start[i % 3], y.start[i / 3], x.length[i % 3], y.length[i / 3]};
        EXPECT_EQ(source ? layout.SourceCell(i) : layout.DestinationCell(i), want) << what << " cell " << i;
    }
}

CVRXNinePartLayout Layout(int stateWidth, int stateHeight, int clientWidth, int clientHeight)
{
    CVRXNinePartLayout layout;
    layout.SetStateSize(stateWidth, stateHeight);
    layout.SetClientSize(clientWidth, clientHeight);
    return layout;
}

// '.' is the colour key, 'm' a half-transparent magenta (keyed too); every
// other letter its own opaque colour.
ARGB ColourOf(char c)
{
    if (c == '.')
        return CVRXNinePartLayout::kColorKey;
    if (c == 'm')
        return 0x80FF00FF;
    return MakeARGB(0xFF, static_cast<BYTE>(c), static_cast<BYTE>(c * 3), 0x40);
}

Bitmap Picture(const std::vector<std::string>& rows)
{
    Bitmap b(static_cast<INT>(rows[0].size()), static_cast<INT>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            b.SetPixel(static_cast<INT>(x), static_cast<INT>(y), ColourOf(rows[y][x]));
    return b;
}

// A 6 by 6 state, cells of 2: corners a c g i with magenta outer corners,
// edges b d f h, centre e/E (by column); d/D differ by row, the top edge has
// a keyed pixel and the right edge a half-transparent magenta one.
const std::vector<std::string> kState = {
    ".ab.c.", //
    "aabbcc", //
    "ddeEfm", //
    "DDeEff", //
    "gghhii", //
    ".ghhi.", //
};

void ExpectComposed(const CVRXNinePartLayout& layout, const std::vector<std::string>& want)
{
    const Bitmap* composed = layout.Composed();
    ASSERT_NE(composed, nullptr);
    ASSERT_EQ(composed->GetWidth(), want[0].size());
    ASSERT_EQ(composed->GetHeight(), want.size());
    CRgn window;
    ASSERT_TRUE(layout.CreateWindowRegion(window));
    for (std::size_t y = 0; y < want.size(); ++y)
        for (std::size_t x = 0; x < want[y].size(); ++x) {
            INT px = static_cast<INT>(x), py = static_cast<INT>(y);
            bool shown = want[y][x] != '.';
            EXPECT_EQ(composed->GetPixel(px, py), ColourOf(want[y][x])) << x << "," << y;
            EXPECT_EQ(layout.Region().Contains(px, py), shown) << x << "," << y;
            EXPECT_EQ(window.PtInRegion(px, py) != FALSE, shown) << x << "," << y;
        }
}

} // namespace

TEST(NinePartLayout, CellsForStateAndClientSizes)
{
    struct Case {
        int stateW, stateH, clientW, clientH;
        Spans srcX, srcY, dstX, dstY;
    };
    const Case cases[] = {
        // The application skin's 21 by 21 state on a 75 by 23 button: corners stay 7 by 7.
        {21, 21, 75, 23, {{0, 7, 14}, {7, 7, 7}}, {{0, 7, 14}, {7, 7, 7}}, {{0, 7, 68}, {7, 61, 7}},
         {{0, 7, 16}, {7, 9, 7}}},
        // Sizes not divisible by 3: the middle takes the rest.
        {22, 20, 40, 30, {{0, 7, 15}, {7, 8, 7}}, {{0, 6, 14}, {6, 8, 6}}, {{0, 7, 33}, {7, 26, 7}},
         {{0, 6, 24}, {6, 18, 6}}},
        // A client of the state's own size keeps every cell where it is.
        {22, 20, 22, 20, {{0, 7, 15}, {7, 8, 7}}, {{0, 6, 14}, {6, 8, 6}}, {{0, 7, 15}, {7, 8, 7}},
         {{0, 6, 14}, {6, 8, 6}}},
        // Narrower than both corners, and exactly as wide: the corners share
        // the client (the far one gets the odd pixel), the middle is gone.
        {21, 21, 9, 14, {{0, 7, 14}, {7, 7, 7}}, {{0, 7, 14}, {7, 7, 7}}, {{0, 4, 4}, {4, 0, 5}},
         {{0, 7, 7}, {7, 0, 7}}},
        // A state under 3 pixels has no corners: everything stretches.
        {2, 1, 10, 4, {{0, 0, 2}, {0, 2, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{0, 0, 10}, {0, 10, 0}},
         {{0, 0, 4}, {0, 4, 0}}},
        // Negative client sizes count as 0.
        {21, 21, -5, 0, {{0, 7, 14}, {7, 7, 7}}, {{0, 7, 14}, {7, 7, 7}}, {{0, 0, 0}, {0, 0, 0}},
         {{0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        CVRXNinePartLayout layout = Layout(c.stateW, c.stateH, c.clientW, c.clientH);
        std::string what = std::to_string(c.stateW) + "x" + std::to_string(c.stateH) + " on " +
                           std::to_string(c.clientW) + "x" + std::to_string(c.clientH);
        EXPECT_FALSE(layout.IsEmpty()) << what;
        ExpectCells(layout, true, c.srcX, c.srcY, what + " source");
        ExpectCells(layout, false, c.dstX, c.dstY, what + " destination");
    }
    EXPECT_TRUE(Layout(0, 21, 75, 23).IsEmpty());
    EXPECT_TRUE(Layout(21, -1, 75, 23).IsEmpty());
}

TEST(NinePartLayout, RectanglesFollowTheRightColumnAndBottomRow)
{
    struct Case {
        Rect in, want;
        const char* what;
    };
    // 21 by 21 on 75 by 23: the middle column grows by 54, the middle row by 2.
    const Case cases[] = {
        {{3, 5, 15, 12}, {3, 5, 69, 14}, "text spanning all cells widens and heightens"},
        {{4, 4, 13, 13}, {4, 4, 67, 15}, "default focus frame keeps its 4 pixel margin"},
        {{8, 2, 3, 3}, {8, 2, 3, 3}, "inside the top edge: unchanged"},
        {{15, 8, 4, 3}, {69, 8, 4, 3}, "left edge in the right column moves"},
        {{14, 14, 7, 7}, {68, 16, 7, 7}, "right column and bottom row start: the corner moves"},
        {{0, 0, 7, 7}, {0, 0, 7, 7}, "exactly the top-left corner: the far end is still in it"},
        {{10, 15, 8, 4}, {10, 17, 62, 4}, "from the middle into the right column: only the width grows"},
        {{3, 3, 0, -2}, {3, 3, 0, -2}, "empty sizes stay as they are"},
        {{-4, 30, 6, 2}, {-4, 32, 6, 2}, "outside the state: before the left column, past the bottom row"},
    };
    CVRXNinePartLayout layout = Layout(21, 21, 75, 23);
    for (const Case& c : cases)
        EXPECT_EQ(layout.MapRect(c.in), c.want) << c.what;

    // On a client smaller than the corners the growth is negative; a size
    // never goes below 0.
    EXPECT_EQ(Layout(21, 21, 9, 5).MapRect(Rect{3, 5, 15, 12}), (Rect{3, 5, 3, 0}));
    // Without a layout nothing moves.
    EXPECT_EQ(Layout(0, 0, 75, 23).MapRect(Rect{15, 15, 4, 4}), (Rect{15, 15, 4, 4}));
}

TEST(NinePartLayout, IconCentresScaleInStretchedCellsAndMoveInCorners)
{
    struct Case {
        Point in, want;
        const char* what;
    };
    // 21 by 21 on 75 by 23.
    const Case cases[] = {
        {{3, 3}, {3, 3}, "top-left corner: stays"},
        {{17, 18}, {71, 20}, "bottom-right corner: moved with it"},
        {{10, 3}, {37, 3}, "top edge: scaled across, kept down"},
        {{17, 10}, {71, 11}, "right edge: moved across, scaled down"},
        {{10, 10}, {37, 11}, "the state's centre pixel lands on the client's centre pixel"},
        {{7, 7}, {11, 7}, "first centre pixel: the middle of its stretched copy"},
        {{13, 13}, {63, 15}, "last pixel of the centre cell stays in it"},
        {{25, -2}, {79, -2}, "outside the state: handled as the nearest corner"},
    };
    CVRXNinePartLayout layout = Layout(21, 21, 75, 23);
    for (const Case& c : cases) {
        Point p = layout.MapPoint(c.in);
        EXPECT_EQ(p.X, c.want.X) << c.what;
        EXPECT_EQ(p.Y, c.want.Y) << c.what;
    }
    // No middle left on the client: the centre goes to where the middle would be.
    Point p = Layout(21, 21, 9, 5).MapPoint(Point{10, 10});
    EXPECT_EQ(p.X, 4);
    EXPECT_EQ(p.Y, 2);
}

TEST(NinePartLayout, ComposesTheNinePiecesAndCutsTheKeyColourFromTheRegion)
{
    CVRXNinePartLayout layout = Layout(6, 6, 10, 7);
    ASSERT_TRUE(layout.Compose(Picture(kState)));
    // Corners at their size, edges stretched one way (nearest pixel), the
    // centre both ways; keyed pixels stay key and out of the region.
    ExpectComposed(layout, {
                               ".abbb...c.", //
                               "aabbbbbbcc", //
                               "ddeeeEEEf.", //
                               "DDeeeEEEff", //
                               "DDeeeEEEff", //
                               "gghhhhhhii", //
                               ".ghhhhhhi.", //
                           });

    // Smaller than the corners: each corner keeps its outer part.
    layout.SetClientSize(3, 3);
    EXPECT_EQ(layout.Composed(), nullptr) << "a new size drops the old composition";
    ASSERT_TRUE(layout.Compose(Picture(kState)));
    ExpectComposed(layout, {
                               ".c.", //
                               "gii", //
                               ".i.", //
                           });
}

TEST(NinePartLayout, NothingIsComposedForAnEmptyClientOrAMismatchedImage)
{
    const Bitmap state = Picture(kState);
    struct Case {
        CVRXNinePartLayout layout;
        const Bitmap& image;
        const char* what;
    };
    Bitmap wrongSize(7, 6, 0xFF000000);
    Case cases[] = {
        {Layout(6, 6, 0, 7), state, "no client width"},
        {Layout(6, 6, 10, 0), state, "no client height"},
        {Layout(0, 0, 10, 7), state, "no state"},
        {Layout(6, 6, 10, 7), wrongSize, "image not of the state's size"},
    };
    for (Case& c : cases) {
        EXPECT_FALSE(c.layout.Compose(c.image)) << c.what;
        EXPECT_EQ(c.layout.Composed(), nullptr) << c.what;
        EXPECT_TRUE(c.layout.Region().rects.empty()) << c.what;
        CRgn region;
        EXPECT_FALSE(c.layout.CreateWindowRegion(region)) << c.what;
    }
}
