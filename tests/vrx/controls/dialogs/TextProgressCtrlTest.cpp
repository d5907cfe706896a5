/*
 * Drives a progress bar that writes text over itself and checks its return values, its pixels and
 * how often it asks to be repainted. The fixture registers the window class once for the suite,
 * and each test starts with make(), which creates the control in a host window with fixed colours
 * and a range of 0 to 10000. drawn() then has the control paint into an off-screen layer filled
 * beforehand with a sentinel colour, so pixels the control left alone can be told from painted
 * ones.
 */
#include "vrx/controls/VRXTextProgressCtrl.h"

#include "platform/ui/SysColors.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The three values differ, so one pixel tells whether the bar, the background or nothing was
// painted there.
constexpr COLORREF kBar = 0x00A05020;
constexpr COLORREF kBack = 0x00F0F0F0;
constexpr COLORREF kSentinel = 0x00123456;

// Counts the repaints it asks for.
struct CountingBar : CVRXTextProgressCtrl {
    int paints = 0;
    void Repaint(bool now) override
    {
        // Counts requests and not finished paints, so the number does not depend on when the
        // window system delivers a paint.
        ++paints;
        CVRXTextProgressCtrl::Repaint(now);
    }
};

struct TextBar : ::testing::Test {
    static void SetUpTestSuite() { CVRXTextProgressCtrl::RegisterClass(); }
    // Called by each test and not from SetUp. It has to return void because ASSERT_TRUE compiles
    // only in a void function.
    void make(DWORD style = 0)
    {
        ASSERT_TRUE(createChild(bar, CVRXTextProgressCtrl::kClassName, host, RECT{10, 10, 210, 34}, style));
        bar.SendMessage(PBM_SETBARCOLOR, 0, kBar);
        bar.SendMessage(PBM_SETBKCOLOR, 0, kBack);
        // The control is 200 pixels wide, so 50 units of this range make one pixel. The repaint
        // test depends on that ratio.
        bar.SetRange32(0, 10000);
    }
    PixelLayer drawn()
    {
        // Same size as the rectangle in make(): 210 - 10 by 34 - 10. Change both together, or the
        // pixel positions in the tests no longer fit.
        PixelLayer layer(200, 24, kSentinel);
        bar.Draw(layer);
        return layer;
    }
    // Colours inside the rectangle other than the bar's and the background's.
    static std::set<COLORREF> otherColours(const PixelLayer& l, const RECT& r)
    {
        // What remains can be the frame, untouched sentinel or the blended edges of letters, so
        // callers choose a rectangle that leaves out what they don't mean.
        std::set<COLORREF> found;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (COLORREF c = l.GetPixel(x, y); c != kBar && c != kBack)
                    found.insert(c);
        return found;
    }
    ControlHost host{240, 60};
    CountingBar bar;
};

} // namespace

TEST_F(TextBar, ShowsThePercentageUnlessATextWasSet)
{
    make();
    // The percentage is cut off below but not above: -300 shows 0%, while 15000 of 10000 shows
    // 150%.
    struct Case {
        int pos;
        const char* text;
        const char* shown;
    } cases[] = {
        {5000, "", "50%"}, {0, "", "0%"}, {10000, "", "100%"}, {15000, "", "150%"}, {-300, "", "0%"},
        {5000, "Grabando", "Grabando"},
    };
    for (const Case& c : cases) {
        bar.SetWindowText(c.text);
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.DisplayText(), c.shown) << c.pos << " '" << c.text << "'";
    }
}

TEST_F(TextBar, PaintsTheBarWithTheTextInvertedWhereTheBarHasPassed)
{
    make();
    bar.SetPos(5000);
    PixelLayer l = drawn();
    // At 5000 of 10000 the fill ends at x = 100. Columns 5 and 195 lie well to either side, away
    // from the centred text.
    EXPECT_EQ(l.GetPixel(5, 3), kBar);
    EXPECT_EQ(l.GetPixel(195, 3), kBack);
    // The corners show the sunken frame, shadow at the top left and highlight at the bottom right.
    EXPECT_EQ(l.GetPixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(l.GetPixel(199, 23), GetSysColor(COLOR_BTNHIGHLIGHT));
    // "50%" centred across the middle: its ink in the back colour over the bar
    // and in the bar colour over the background, for automatic text and for
    // text in the background colour, which would not show there.
    for (COLORREF text : {CVRXTextProgressCtrl::kAutomatic, kBack}) {
        bar.SendMessage(PBM_SETTEXTCOLOR_VRX, 0, text);
        l = drawn();
        bool backOnBar = false, barOnBack = false;
        for (int y = 2; y < 22; ++y)
            for (int x = 70; x < 130; ++x) {
                // Left of x = 100 the fill is kBar, so a kBack pixel there can only be text; on
                // the right the roles are swapped.
                backOnBar |= x < 100 && l.GetPixel(x, y) == kBack;
                barOnBack |= x >= 100 && l.GetPixel(x, y) == kBar;
            }
        EXPECT_TRUE(backOnBar) << text;
        EXPECT_TRUE(barOnBack) << text;
    }

    bar.SetPos(12000); // above the top: the whole bar is filled
    l = drawn();
    EXPECT_EQ(l.GetPixel(195, 3), kBar);
    EXPECT_EQ(bar.DisplayText(), "120%");
}

TEST_F(TextBar, EmptyRangePaintsNothingAndVerticalBarsShowNoText)
{
    make();
    // Low and high are equal, so there is no span to divide by. Not even the frame is drawn: the
    // sentinel must survive in every pixel.
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(50, 50));
    bar.SetPos(50);
    PixelLayer l = drawn();
    EXPECT_TRUE(otherColours(l, RECT{0, 0, 200, 24}) == std::set<COLORREF>{kSentinel});

    CountingBar vertical;
    ASSERT_TRUE(createChild(vertical, CVRXTextProgressCtrl::kClassName, host, RECT{0, 0, 200, 24}, PBS_VERTICAL, 101));
    vertical.SendMessage(PBM_SETBARCOLOR, 0, kBar);
    vertical.SendMessage(PBM_SETBKCOLOR, 0, kBack);
    vertical.SetPos(50); // range 0..100: the lower half filled
    PixelLayer v(200, 24, kSentinel);
    vertical.Draw(v);
    // A vertical bar fills from the bottom. Half of 24 rows is 12, so row 20 is filled and row 4
    // is not.
    EXPECT_EQ(v.GetPixel(100, 20), kBar);
    EXPECT_EQ(v.GetPixel(100, 4), kBack);
    // The rectangle is inset by one pixel to leave out the frame; any other colour would come from
    // text.
    EXPECT_TRUE(otherColours(v, RECT{1, 1, 199, 23}).empty());
    // The same bar horizontal shows its text.
    bar.SendMessage(PBM_SETRANGE32, 0, 100);
    bar.SetPos(50);
    EXPECT_FALSE(otherColours(drawn(), RECT{1, 1, 199, 23}).empty());
}

TEST_F(TextBar, AnswersTheProgressMessages)
{
    make();
    // The setters answer with the value they replace. The position goes 40, 70, 75 and, after a
    // step of 10, 85.
    EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 40), 0);
    EXPECT_EQ(bar.SendMessage(PBM_SETPOS, 70), 40);
    EXPECT_EQ(bar.SendMessage(PBM_DELTAPOS, 5), 70);
    EXPECT_EQ(bar.SendMessage(PBM_SETSTEP, 10), 1);
    EXPECT_EQ(bar.SendMessage(PBM_STEPIT), 75);
    EXPECT_EQ(bar.SendMessage(PBM_GETPOS), 85);
    PBRANGE range{};
    // TRUE returns the low limit and FALSE the high one; the structure receives both.
    EXPECT_EQ(bar.SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 10000);
    // Read as a signed 16-bit number, 60000 would become -5536.
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(10, 60000)); // 16-bit, unsigned
    EXPECT_EQ(bar.SendMessage(PBM_GETRANGE, FALSE, 0), 60000);
    EXPECT_EQ(bar.SendMessage(PBM_SETBARCOLOR, 0, 0x0000FF), static_cast<LRESULT>(kBar));
    EXPECT_EQ(bar.SendMessage(PBM_SETTEXTCOLOR_VRX, 0, CVRXTextProgressCtrl::kAutomatic), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)))
        << "the visual manager's default is the background colour";
    EXPECT_EQ(bar.SendMessage(PBM_SHOWTEXT_VRX, FALSE), 1);

    CVRXTextProgressCtrl unmade;
    // Without a window the call reports -1 and no old position.
    EXPECT_EQ(unmade.SetPos(3), -1);

    bar.SetWindowText("Escribiendo pista 3");
    char small[6];
    // The size includes the terminating zero, so six bytes hold five characters. A size of 0
    // copies nothing and returns 0.
    EXPECT_EQ(bar.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 5);
    EXPECT_STREQ(small, "Escri");
    EXPECT_EQ(bar.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(small)), 0);
}

TEST_F(TextBar, RepaintsOnlyWhenTheBarOrTheTextChanges)
{
    make();
    const int base = bar.paints; // the colours set
    bar.SetPos(1); // 200 pixels over 10000: no pixel yet, but the first decision repaints
    EXPECT_EQ(bar.paints, base + 1);
    // 49 * 200 / 10000 is still below one pixel, while 50 gives exactly one.
    bar.SetPos(49);
    EXPECT_EQ(bar.paints, base + 1);
    EXPECT_EQ(bar.SetPos(50), 49); // one pixel
    EXPECT_EQ(bar.paints, base + 2);
    // The position stays at 50 afterwards, so the repaint that follows can come only from the size
    // message.
    bar.SendMessage(WM_SIZE);
    bar.SetPos(50); // a new size decides again
    EXPECT_EQ(bar.paints, base + 3);

    bar.SetWindowText("Cerrando sesión");
    EXPECT_EQ(bar.paints, base + 4);
    bar.SetWindowText("Cerrando sesión");
    EXPECT_EQ(bar.paints, base + 4);
    EXPECT_EQ(bar.GetWindowText(), "Cerrando sesión");
}
