/*
 * Renders "Hola" with DrawTextBox into an off-screen bitmap and judges the result by reading its
 * pixels back, then checks how GDI fonts become GDI+ fonts. The drawing tests go through draw(),
 * which returns the bitmap with the box DrawTextBox reported, so that pixels and box can be
 * compared. inkBounds() measures the text itself and anchorOf() ties the box to the origin. The
 * font test draws nothing and compares the fields of the converted fonts.
 */
#include "vrx/GdiPlusText.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Gdiplus;

namespace {

// ARGB with alpha in the top byte: opaque white, blue and red. Pixels are told apart by exact
// value, so the blended edges of the black text count as ink.
constexpr ARGB kWhite = 0xFFFFFFFF, kFill = 0xFF0000FF, kFrame = 0xFFFF0000;

struct Drawn {
    RectF box;
    PointF origin;
    std::unique_ptr<Bitmap> bitmap = std::make_unique<Bitmap>(240, 120, kWhite);
};

Drawn draw(StringAlignment h, StringAlignment v, int flags)
{
    Drawn d;
    // The middle of the 240 by 120 bitmap, which leaves the box equal room whether it grows right,
    // left or both ways from the origin.
    d.origin = PointF{120, 60};
    Font font("Sans", 20);
    StringFormat format;
    format.SetAlignment(h);
    format.SetLineAlignment(v);
    Graphics g(d.bitmap.get());
    // The four margins all differ, so a swapped pair would show in the ink test. EXPECT is used
    // because ASSERT needs a function returning void.
    EXPECT_EQ(DrawTextBox(d.box, g, "Hola", &font, d.origin, &format, Color(0xFF000000), Color(kFill), Color(kFrame),
                          4, 6, 3, 5, flags),
              Ok);
    return d;
}

// Pixels that are neither white nor one of the box colours: the text's ink.
bool inkBounds(const Bitmap& b, int& minX, int& minY, int& maxX, int& maxY)
{
    // Without ink the four outputs stay unset, so callers must check the result before reading
    // them.
    bool found = false;
    for (int y = 0; y < static_cast<int>(b.GetHeight()); ++y)
        for (int x = 0; x < static_cast<int>(b.GetWidth()); ++x) {
            ARGB p = b.GetPixel(x, y);
            if (p == kWhite || p == kFill || p == kFrame)
                continue;
            if (!found)
                minX = maxX = x, minY = maxY = y, found = true;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    return found;
}

// Where the box stands against the origin on one axis, by the alignment.
float anchorOf(StringAlignment a, float start, float extent)
{
    // For an origin at 120 and a box 80 wide, near has start 120, centre 80 + 40 and far 40 + 80:
    // each gives 120.
    return a == StringAlignmentNear ? start : a == StringAlignmentCenter ? start + extent / 2 : start + extent;
}

} // namespace

TEST(TextBox, InkSitsInsideTheMarginsForEveryAlignment)
{
    const StringAlignment all[] = {StringAlignmentNear, StringAlignmentCenter, StringAlignmentFar};
    for (StringAlignment h : all)
        for (StringAlignment v : all) {
            SCOPED_TRACE(testing::Message() << "h " << h << " v " << v);
            Drawn d = draw(h, v, TEXTBOX_TEXT);
            int minX, minY, maxX, maxY;
            ASSERT_TRUE(inkBounds(*d.bitmap, minX, minY, maxX, maxY));
            // Margins 4 left, 6 right, 3 top, 5 bottom, one pixel of antialiasing.
            EXPECT_NEAR(minX, d.box.X + 4, 1);
            EXPECT_NEAR(maxX, d.box.X + d.box.Width - 6, 1);
            EXPECT_NEAR(minY, d.box.Y + 3, 1);
            EXPECT_NEAR(maxY, d.box.Y + d.box.Height - 5, 1);
            // Near starts at the origin, centre straddles it, far ends there.
            EXPECT_NEAR(anchorOf(h, d.box.X, d.box.Width), d.origin.X, 4);
            EXPECT_NEAR(anchorOf(v, d.box.Y, d.box.Height), d.origin.Y, 4);
        }
}

TEST(TextBox, FillThenOutlineThenText)
{
    Drawn d = draw(StringAlignmentNear, StringAlignmentNear, TEXTBOX_FILL | TEXTBOX_OUTLINE | TEXTBOX_TEXT);
    const Bitmap& b = *d.bitmap;
    int x = static_cast<int>(d.box.X), y = static_cast<int>(d.box.Y);
    int midY = y + static_cast<int>(d.box.Height) / 2;
    // Halfway down the left edge, clear of the corners.
    EXPECT_EQ(b.GetPixel(x, midY), kFrame);     // the outline lies over the fill
    EXPECT_EQ(b.GetPixel(x + 1, y + 1), kFill); // inside the margin: fill only
    EXPECT_EQ(b.GetPixel(x - 2, midY), kWhite);
    int minX, minY, maxX, maxY;
    EXPECT_TRUE(inkBounds(b, minX, minY, maxX, maxY)); // the text lies over the fill

    Drawn fillOnly = draw(StringAlignmentNear, StringAlignmentNear, TEXTBOX_FILL);
    // The position measured on the first box serves again, since text, origin, alignment and
    // margins are the same. Without the outline flag the edge shows the fill.
    EXPECT_EQ(fillOnly.bitmap->GetPixel(x, midY), kFill);
    EXPECT_FALSE(inkBounds(*fillOnly.bitmap, minX, minY, maxX, maxY));
}

TEST(TextBox, GdiPlusFontsFromGdiFontsFallBackToTheDefault)
{
    LOGFONT gui;
    ASSERT_TRUE(GetDefaultGuiLogFont(&gui));
    auto isDefault = [&](const Font* f) {
        // lfHeight may be negative, which in GDI asks for a character height, so the size is
        // compared with its absolute value.
        return f && f->m_family == gui.lfFaceName && f->m_size == static_cast<REAL>(std::abs(gui.lfHeight));
    };
    std::unique_ptr<Font> fromNull(GdiPlusFontFromHFont(nullptr));
    EXPECT_TRUE(isDefault(fromNull.get()));
    std::unique_ptr<Font> fromNoCFont(GdiPlusFontFromCFont(nullptr));
    EXPECT_TRUE(isDefault(fromNoCFont.get()));
    CFont empty; // holds no font
    std::unique_ptr<Font> fromEmpty(GdiPlusFontFromCFont(&empty));
    EXPECT_TRUE(isDefault(fromEmpty.get()));

    LOGFONT lf{};
    lf.lfHeight = -30;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "Serif");
    CFont serif;
    ASSERT_TRUE(serif.CreateFontIndirect(&lf));
    // The same font goes in by both routes, as a CFont pointer and through the conversion to
    // HFONT. Each call hands over a new Font that the loop must delete.
    for (const Font* f : {GdiPlusFontFromCFont(&serif), GdiPlusFontFromHFont(serif)}) {
        std::unique_ptr<const Font> owned(f);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_family, "Serif");
        EXPECT_FLOAT_EQ(f->m_size, 30);
        EXPECT_EQ(f->m_style, FontStyleBold | FontStyleItalic);
    }
}
