/*
 * Checks the skinned owner-draw button and the gradient band helper, by pixel and through
 * simulated input. The fixture registers generated skins with a known colour in each cell, creates
 * a dialog and attaches the button object to its control. Drawing tests paint into an off-screen
 * bitmap and read colours back, which needs no visible window. The tests of clicks, keys and menus
 * show the dialog first and then wait for messages that the parent has logged.
 */
#include "platform/ui/ControlColors.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/win/StringTable.h"
#include "vrx/FillGradientBands.h"
#include "vrx/GdiPlusText.h"
#include "vrx/VRXSkinButton.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/tooltip.h>

#include <vector>

using namespace Gdiplus;

namespace {

enum : UINT {
    IDD_SKINS = 9300, IDC_SKINNED = 1001,
    IDB_CELLS = 9301,    // every cell of every state its own colour
    IDB_NO_TEXT = 9302,  // a layout string without "NT"
    IDB_BLINK = 9303,    // one colour all over
};

// The colour of cell c (0-8, rows of three) of state s: dark, so that
// captions stand out.
ARGB cellColour(int state, int cell)
{
    // Red tells the cell and green the state: cell 8 of state 2 gives red 0x90 and green 0x60.
    // Green starts at 0x20, which lets the caption test take anything below 0x10 as black ink.
    return MakeARGB(0xFF, static_cast<BYTE>(0x10 + cell * 0x10), static_cast<BYTE>(0x20 + state * 0x20), 0x30);
}

ImagePixels cellSkin()
{
    // Three states of 21 x 21 pixels side by side, each made of nine cells of 7 x 7. Pixel (30, 8)
    // falls in state 30 / 21 = 1, row 8 / 7 = 1 and column 9 / 7 = 1, so it gets the colour of
    // cell 4.
    ImagePixels px{63, 21, std::vector<std::uint32_t>(63 * 21)};
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 63; ++x)
            px.pixels[static_cast<std::size_t>(y * 63 + x)] = cellColour(x / 21, (y / 7) * 3 + (x % 21) / 7);
    for (int s = 0; s < 3; ++s)
        px.pixels[static_cast<std::size_t>(s * 21)] = 0xFFFF00FF; // a cut corner
    return px;
}

ImagePixels plainSkin()
{
    // One colour for all three states, so that drawings on it differ only by their caption, which
    // the underline test relies on.
    return ImagePixels{63, 21, std::vector<std::uint32_t>(63 * 21, 0xFF00A000)};
}

struct Parent : CDialog {
    Parent() : CDialog(IDD_SKINS) {}
    std::vector<std::pair<UINT, WPARAM>> heard;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // A notification is logged by its code, read at once because the NMHDR belongs to the
        // sender and is only good during the call. A command is logged by its whole wParam, with
        // the control id in the low word.
        if (message == WM_COMMAND || message == WM_NOTIFY)
            heard.emplace_back(message, message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(lParam)->code : wParam);
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
    int count(UINT message, WPARAM what) const
    {
        return static_cast<int>(std::count(heard.begin(), heard.end(), std::pair{message, what}));
    }
};

// Each test gets a fresh dialog with the button attached, while images, strings and template are
// registered once for the suite. The button is declared after the parent and so is destroyed
// first; TearDown destroys the window while both objects still exist.
struct SkinButton : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterFrameworkImages();
        RegisterGeneratedImage(IDB_CELLS, RT_PNG_NAME, &cellSkin);
        RegisterGeneratedImage(IDB_NO_TEXT, RT_PNG_NAME, &cellSkin);
        RegisterGeneratedImage(IDB_BLINK, RT_PNG_NAME, &plainSkin);
        RegisterStringTable({{IDB_CELLS, kButtonSkinLayout}, {IDB_NO_TEXT, "NF=3,3,14,14"}});
        RegisterDialogTemplate(DialogTemplate{IDD_SKINS, WS_POPUP | WS_CAPTION, 0, 0, 120, 60, "Botones",
                                              {{IDC_SKINNED, "Button", "Aceptar", WS_TABSTOP, 10, 10, 50, 14}}});
    }
    void SetUp() override
    {
        ASSERT_TRUE(parent.Create());
        parent.SetWindowPos(nullptr, 420, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ASSERT_TRUE(button.SubclassDlgItem(IDC_SKINNED, &parent));
        // Replaces the template's size, given in dialog units, by the same 75 x 23 pixels that
        // draw() uses.
        button.SetWindowPos(nullptr, 10, 10, 75, 23, SWP_NOZORDER);
    }
    void TearDown() override { parent.DestroyWindow(); }

    // What the button draws for the owner-draw state, on a 75 x 23 bitmap.
    Bitmap draw(UINT itemState = 0)
    {
        Bitmap out(75, 23, 0xFFFFFFFF);
        {
            Graphics g(&out);
            button.DrawOwnerItem(g, Rect{0, 0, 75, 23}, IDC_SKINNED, ODA_DRAWENTIRE, itemState, 0);
        }
        return out;
    }
    void show()
    {
        parent.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(button.m_hWnd) && WxWidgetOf(button.m_hWnd)->IsShownOnScreen(); }));
        pump(200);
    }

    Parent parent;
    CVRXSkinButton button;
};

} // namespace

TEST(FillGradientBands, OneBandPerColumnAtMostAndTheLastToTheEdge)
{
    // More bands than pixels fall back to one per pixel, a remainder goes to the last band (100 /
    // 3 gives 33, 33 and 34), and zero bands act as one.
    struct Case {
        int width, bands;
        std::vector<int> widths;
    } cases[] = {{10, 20, std::vector<int>(10, 1)}, {100, 3, {33, 33, 34}}, {7, 1, {7}}, {7, 0, {7}}};
    for (const Case& c : cases) {
        MemoryDC dc(c.width, 2);
        FillGradientBands(RECT{0, 0, c.width, 2}, dc.GetHDC(), RGB(0, 0, 0), RGB(200, 100, 20), c.bands);
        std::vector<std::uint32_t> px(static_cast<std::size_t>(c.width) * 2);
        dc.ReadPixels(px.data());
        // Measures the bands as runs of equal neighbours in the top row. This needs adjacent bands
        // to differ in colour, which they do with these colours and counts.
        std::vector<int> widths{1};
        for (int x = 1; x < c.width; ++x)
            if (px[static_cast<std::size_t>(x)] == px[static_cast<std::size_t>(x - 1)])
                ++widths.back();
            else
                widths.push_back(1);
        EXPECT_EQ(widths, c.widths) << c.width << " px, " << c.bands << " bands";
        EXPECT_EQ(px[0] & 0xFFFFFF, 0u) << "starts at the start colour";
        EXPECT_EQ(px[static_cast<std::size_t>(c.width)], px[0]) << "every row alike";
    }
    // Ten bands of twenty steps: the red channel climbs by 200 * 256 / 10 / 256.
    MemoryDC dc(10, 1);
    // Ten pixels allow ten bands, so red rises by 20 a band and the last one, nine steps in, has
    // 180. The end colour's 200 is not reached.
    FillGradientBands(RECT{0, 0, 10, 1}, dc.GetHDC(), RGB(0, 0, 0), RGB(200, 100, 20), 20);
    std::uint32_t px[10];
    dc.ReadPixels(px);
    EXPECT_EQ((px[9] >> 16) & 0xFF, 180u);
}

TEST_F(SkinButton, NinePartStyleKeepsCornersAndWidensTheCaption)
{
    button.SetSkin(IDB_CELLS, 7);
    Bitmap b = draw();
    // The 7 pixel corners keep their size: on 75 x 23 the right column starts at 75 - 7 = 68 and
    // the bottom row at 23 - 7 = 16. The checks read pixels on either side of these borders.
    auto cellAt = [&](int x, int y) { return b.GetPixel(x, y); };
    EXPECT_EQ(cellAt(6, 6), cellColour(0, 0));
    EXPECT_EQ(cellAt(7, 6), cellColour(0, 1)) << "the top edge starts after 7 pixels";
    EXPECT_EQ(cellAt(68, 6), cellColour(0, 2));
    EXPECT_EQ(cellAt(67, 6), cellColour(0, 1));
    EXPECT_EQ(cellAt(6, 16), cellColour(0, 6));
    EXPECT_EQ(cellAt(74, 22), cellColour(0, 8));
    EXPECT_EQ(cellAt(0, 0), 0xFFFFFFFFu) << "the cut corner shows what lies behind";

    Rect text = button.PlacedTextRect(CVRXSkinButton::StateNormal);
    // The caption's place in a 21 x 21 state is 15 x 12 at (3, 5). The button is 54 wider and 2
    // higher than a state, and the rectangle takes up both, giving 69 x 14.
    EXPECT_EQ(text, (Rect{3, 5, 15 + 54, 14}));
    // The caption is centred in it: its ink (light pixels) balances around the middle.
    int minX = 75, maxX = -1;
    Bitmap withText = draw();
    // minX and maxX start beyond the two sides of the bitmap, so a drawing without ink fails the
    // check after the loop.
    for (int y = text.Y; y < text.GetBottom(); ++y)
        for (int x = text.X; x < text.GetRight(); ++x)
            if (Color(withText.GetPixel(x, y)).GetG() < 0x10)
                minX = std::min(minX, x), maxX = std::max(maxX, x);
    ASSERT_GT(maxX, minX) << "black caption ink";
    EXPECT_NEAR((minX + maxX) / 2.0, text.X + text.Width / 2.0, 2.0);
    // The window is shaped like the skin: the cut corner is left out.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into a region that must already exist, hence the empty one made first.
    // The copy belongs to the test, which deletes it at the end.
    ASSERT_NE(GetWindowRgn(button.m_hWnd, shape), RGN_ERROR);
    EXPECT_FALSE(PtInRegion(shape, 0, 0));
    EXPECT_TRUE(PtInRegion(shape, 1, 0));
    DeleteObject(shape);
}

TEST_F(SkinButton, PlacementByStyleAndTheDefaultTextRectangle)
{
    button.SetWindowPos(nullptr, 0, 0, 42, 21, SWP_NOMOVE | SWP_NOZORDER);
    // The button is two states wide and one high. The caption starts 3 pixels into the image:
    // styles 0 and 4 centre it, (42 - 21) / 2 + 3 = 13, styles 2 and 6 put it right, 21 + 3 = 24,
    // and style 5 puts it left. Style 3 stretches the image to double width, which turns 3 and 15
    // into 6 and 30.
    struct Case {
        int style;
        Rect text;
    } cases[] = {{0, {13, 5, 15, 12}}, {2, {24, 5, 15, 12}}, {3, {6, 5, 30, 12}},
                 {4, {13, 5, 15, 12}}, {5, {3, 5, 15, 12}},  {6, {24, 5, 15, 12}}};
    for (const Case& c : cases) {
        button.SetSkin(IDB_CELLS, c.style);
        EXPECT_EQ(button.PlacedTextRect(CVRXSkinButton::StateNormal), c.text) << "style " << c.style;
    }
    // Without "NT" the caption takes the middle half of the height.
    button.SetSkin(IDB_NO_TEXT, 3);
    // A quarter of 21 gives the top, 5, and half of it the height, 10, both rounded down; the
    // width is the whole 42.
    EXPECT_EQ(button.PlacedTextRect(CVRXSkinButton::StateHot), (Rect{0, 5, 42, 10}));
    // Style 1 gives the button the size of one state.
    button.SetSkin(IDB_CELLS, 1);
    RECT client;
    button.GetClientRect(&client);
    EXPECT_EQ(RectWidth(client), 21);
    EXPECT_EQ(RectHeight(client), 21);
    // Styles 8 and above draw no image (nor caption).
    button.SetSkin(IDB_CELLS, 8);
    Bitmap none(42, 21, 0xFFFFFFFF);
    {
        Graphics g(&none);
        button.DrawOwnerItem(g, Rect{0, 0, 42, 21}, IDC_SKINNED, ODA_DRAWENTIRE, 0, 0);
    }
    EXPECT_EQ(none.GetPixel(20, 10), 0xFFFFFFFFu);
}

TEST_F(SkinButton, StatePriorityAndTheDisabledLook)
{
    button.SetSkin(IDB_CELLS, 7);
    EXPECT_EQ(button.ChooseState(0), CVRXSkinButton::StateNormal);
    EXPECT_EQ(button.ChooseState(ODS_SELECTED), CVRXSkinButton::StatePressed);
    EXPECT_EQ(button.ChooseState(ODS_SELECTED | ODS_DISABLED), CVRXSkinButton::StateDisabled);
    // Sending the message directly makes the button hot without moving a real pointer, so this
    // works on a hidden window. Pressed outranks hot.
    button.SendMessage(WM_MOUSEMOVE, 0, 0);
    EXPECT_EQ(button.ChooseState(0), CVRXSkinButton::StateHot);
    EXPECT_EQ(button.ChooseState(ODS_SELECTED), CVRXSkinButton::StatePressed);
    button.SendMessage(WM_MOUSELEAVE, 0, 0);
    button.SetToggleMode(true);
    // The click arrives as a reflected command, as a parent would send it back to its control, and
    // flips the toggle. The button then looks pressed with no flag set.
    button.SendMessage(OCM__BASE + WM_COMMAND, MAKEWPARAM(IDC_SKINNED, BN_CLICKED), 0);
    EXPECT_EQ(button.ChooseState(0), CVRXSkinButton::StatePressed);
    button.StartBlinking(0, 1000);
    // The toggle is still on at this point, so blinking outranks it as well as the two flags.
    EXPECT_EQ(button.ChooseState(ODS_DISABLED | ODS_SELECTED), CVRXSkinButton::StateNormal) << "blinking wins";
    button.StopBlinking();

    // Disabled: the grey copy of the normal column, the caption in 0xD3D3D3.
    Bitmap b = draw(ODS_DISABLED);
    // Cell 4 of the normal state is 0x50, 0x20, 0x30, so equal channels show that the grey copy
    // was drawn.
    Color face(b.GetPixel(40, 11));
    EXPECT_EQ(face.GetR(), face.GetG());
    EXPECT_EQ(face.GetG(), face.GetB());
    Rect text = button.PlacedTextRect(CVRXSkinButton::StateDisabled);
    BYTE brightest = 0;
    for (int y = text.Y; y < text.GetBottom(); ++y)
        for (int x = text.X; x < text.GetRight(); ++x) {
            Color c(b.GetPixel(x, y));
            EXPECT_EQ(c.GetR(), c.GetB());
            brightest = std::max(brightest, c.GetR());
        }
    // The lower limit leaves room for smoothing, which may leave no pixel in the full caption
    // colour.
    EXPECT_GE(brightest, 0xC0);
    EXPECT_LE(brightest, 0xD3);
}

TEST_F(SkinButton, ClicksToggleAndTheParentHearsThem)
{
    button.SetSkin(IDB_CELLS, 7);
    button.SetToggleMode(true);
    show();
    const WPARAM clicked = MAKEWPARAM(IDC_SKINNED, BN_CLICKED);
    clickOn(button.m_hWnd);
    // The click travels through the event loop, so the parent's log has to show it before the
    // toggle is worth reading.
    ASSERT_TRUE(waitFor([&] { return parent.count(WM_COMMAND, clicked) == 1; }));
    EXPECT_TRUE(button.IsToggled());
    clickOn(button.m_hWnd);
    ASSERT_TRUE(waitFor([&] { return parent.count(WM_COMMAND, clicked) == 2; }));
    EXPECT_FALSE(button.IsToggled());
    EXPECT_EQ(button.ChooseState(0), CVRXSkinButton::StateNormal) << "two clicks: the normal look again";
    // A press on the cut corner is no click.
    clickOn(button.m_hWnd, 0, 0);
    // An event that must not come cannot be waited for, so the loop runs for a fixed time before
    // the count is checked.
    pump(200);
    EXPECT_EQ(parent.count(WM_COMMAND, clicked), 2);
    // Space on the focused button clicks it.
    button.SetFocus();
    pump(100);
    pressKey(WXK_SPACE);
    EXPECT_TRUE(waitFor([&] { return parent.count(WM_COMMAND, clicked) == 3; }));
}

TEST_F(SkinButton, BlinkingAlternatesAndRestoresTheSkin)
{
    button.SetSkin(IDB_CELLS, 7);
    show();
    button.StartBlinking(IDB_BLINK, 40);
    // Pixel (30, 2) lies above the caption, which starts at y = 5, so it shows bare skin. The
    // blink skin is up at once, before the loop has run.
    EXPECT_EQ(draw().GetPixel(30, 2), 0xFF00A000u) << "the blink skin";
    // Waiting for 2 and then for 1 proves that the phase goes both ways and does not stop after
    // one change.
    ASSERT_TRUE(waitFor([&] { return button.GetBlinkPhase() == 2; }));
    ASSERT_TRUE(waitFor([&] { return button.GetBlinkPhase() == 1; }));
    button.StopBlinking();
    EXPECT_EQ(button.GetBlinkPhase(), 0);
    EXPECT_EQ(draw().GetPixel(30, 2), cellColour(0, 1)) << "the skin set before blinking";
}

TEST_F(SkinButton, MenuItemChosenWithKeysBecomesTheCaption)
{
    button.SetSkin(IDB_CELLS, 7);
    button.SetMenuItems({"MP3", "Ogg Vorbis", "WAV"});
    EXPECT_FALSE(button.SelectMenuItem(3));
    show();
    // The menu runs its own loop: the keys go in once it is open.
    WxWidgetOf(button.m_hWnd)->Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& e) {
        e.Skip();
        // CallAfter queues the keys behind the event now being handled; sent directly, they could
        // arrive before the menu takes keys.
        wxTheApp->CallAfter([] {
            // The first Down marks the first item, so three of them reach WAV and Return picks it.
            wxUIActionSimulator sim;
            for (int key : {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN})
                sim.Char(key);
        });
    });
    clickOn(button.m_hWnd);
    // The command carries the position counted from 1, while GetSelectedMenuItem counts from 0:
    // WAV is 3 here and 2 below.
    ASSERT_TRUE(waitFor([&] { return parent.count(WM_COMMAND, 3) == 1; }));
    EXPECT_EQ(button.GetWindowText(), "WAV");
    EXPECT_EQ(button.GetSelectedMenuItem(), 2);
    EXPECT_EQ(parent.count(WM_NOTIFY, NM_CLICK), 1);
}

TEST_F(SkinButton, AnEmptyToolTipTextRemovesTheTip)
{
    button.SetSkin(IDB_CELLS, 7);
    wxWindow* widget = WxWidgetOf(button.m_hWnd);
    ASSERT_NE(widget, nullptr);
    button.SetToolTipText("Elegir el formato", true);
    ASSERT_NE(widget->GetToolTip(), nullptr);
    EXPECT_EQ(widget->GetToolTip()->GetTip(), "Elegir el formato");
    button.SetToolTipText("", true);
    EXPECT_FALSE(button.HasToolTip());
    EXPECT_EQ(widget->GetToolTip(), nullptr);
}

TEST_F(SkinButton, ALinkGrowsToItsCaptionInsteadOfCuttingIt)
{
    button.SetWindowText("Pagina Anterior de la lista");
    button.SetWindowPos(nullptr, 10, 10, 40, 23, SWP_NOZORDER);
    button.SetTextColors(0xFF0000CD, 0xFF0000CD, 0xFF0000CD);
    RECT r;
    button.GetWindowRect(&r);
    const int width = RectWidth(r);
    ASSERT_GT(width, 40) << "the caption is wider than the button was";
    Bitmap out(width, 23, 0xFFFFFFFF);
    {
        Graphics g(&out);
        button.DrawOwnerItem(g, Rect{0, 0, width, 23}, IDC_SKINNED, ODA_DRAWENTIRE, 0, 0);
    }
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Ink must stay off both outer columns, since a letter cut by the edge would touch column 0 or
    // width - 1.
    ASSERT_TRUE(FindInkBounds(out, minX, minY, maxX, maxY));
    EXPECT_GT(minX, 0) << "the caption's start shows";
    EXPECT_LT(maxX, width - 1) << "the caption's end shows";
}

namespace {

// The caption's black, or nearly, on the green skin.
bool isInk(ARGB pixel)
{
    const Color c(pixel);
    return c.GetR() < 0x60 && c.GetG() < 0x60 && c.GetB() < 0x60;
}

// The rows and columns where two drawings differ.
struct Difference {
    int top = -1, bottom = -1, left = -1, right = -1;
};

Difference differenceOf(Bitmap& a, Bitmap& b)
{
    Difference d;
    for (int y = 0; y < static_cast<int>(a.GetHeight()); ++y)
        for (int x = 0; x < static_cast<int>(a.GetWidth()); ++x) {
            if (a.GetPixel(x, y) == b.GetPixel(x, y))
                continue;
            d.top = d.top < 0 ? y : d.top;
            // Rows are visited downwards, so the latest one is the lowest. Columns need min and
            // max because each row starts again at the left.
            d.bottom = y;
            d.left = d.left < 0 ? x : std::min(d.left, x);
            d.right = std::max(d.right, x);
        }
    return d;
}

// The first and last column (row) with the caption's ink.
std::pair<int, int> inkSpan(Bitmap& b, bool columns)
{
    // One loop serves both directions: line runs along the measured axis and at along the other,
    // and the arguments of GetPixel swap to match.
    const int lines = static_cast<int>(columns ? b.GetWidth() : b.GetHeight());
    const int across = static_cast<int>(columns ? b.GetHeight() : b.GetWidth());
    int first = -1, last = -1;
    for (int line = 0; line < lines; ++line)
        for (int at = 0; at < across; ++at)
            if (isInk(columns ? b.GetPixel(line, at) : b.GetPixel(at, line))) {
                first = first < 0 ? line : first;
                last = line;
                // One ink pixel is enough for a line. With no ink at all the result stays {-1,
                // -1}.
                break;
            }
    return {first, last};
}

std::pair<int, int> inkColumns(Bitmap& b)
{
    return inkSpan(b, true);
}

std::pair<int, int> inkRows(Bitmap& b)
{
    return inkSpan(b, false);
}

} // namespace

// "&x" underlines its letter as the platform's buttons do, "&&" is an
// ampersand; the underline lies below the letter and nowhere else.
TEST_F(SkinButton, TheMarkedLetterOfTheCaptionIsUnderlined)
{
    button.SetSkin(IDB_BLINK, 7);
    auto drawn = [&](const char* caption) {
        button.SetWindowText(caption);
        return draw();
    };
    Bitmap plain = drawn("Aceptar");
    Bitmap marked = drawn("&Aceptar");
    // Both captions place the same letters alike, since the mark itself takes no room, so what
    // differs is the underline.
    const Difference underline = differenceOf(plain, marked);
    ASSERT_GE(underline.top, 0) << "no underline";
    EXPECT_EQ(underline.top, underline.bottom) << "one pixel high";
    Bitmap letter = drawn("A");
    const auto [inkLeft, inkRight] = inkColumns(letter);
    const auto [captionLeft, captionRight] = inkColumns(plain);
    // The line starts at the first letter and ends before the caption's middle.
    EXPECT_GE(underline.left, captionLeft - 1);
    EXPECT_LE(underline.right - underline.left, inkRight - inkLeft + 2) << "as wide as the letter";
    EXPECT_LT(underline.right, captionRight - (captionRight - captionLeft) / 2);

    // "&&": an ampersand between the letters, and no line under them.
    Bitmap letters = drawn("AB");
    Bitmap doubled = drawn("A&&B");
    // An ampersand does not reach below the letters but an underline would, so the lowest ink row
    // must stay the same.
    EXPECT_EQ(inkRows(doubled).second, inkRows(letters).second) << "nothing underlined";
    EXPECT_GT(inkColumns(doubled).second - inkColumns(doubled).first,
              inkColumns(letters).second - inkColumns(letters).first) << "the ampersand shows";
    Bitmap markedLetters = drawn("&AB");
    EXPECT_GT(inkRows(markedLetters).second, inkRows(letters).second) << "the line lies under the baseline";
}
