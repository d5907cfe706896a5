/*
 * Tests labels and skin buttons by attaching them to the controls of a real dialog. The fixture
 * registers images and template once, then gives each test a new dialog with four attached labels.
 * Pixel tests call paint(), which draws into memory and needs no visible window; tests of
 * repainting and clicking call show() first. Notifications travel from a label to the dialog,
 * which records their codes.
 */
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXLabel.h"
#include "vrx/VRXSkinButton.h"

#include "support/TempDir.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

using namespace Gdiplus;

namespace {

enum : UINT {
    IDD_LABELS = 9400, IDB_LOGO40 = 9401,
    IDC_LEFT = 1001, IDC_CENTRE, IDC_LINK, IDC_TITLE, IDC_OK, IDC_OFF, IDC_WEB,
};

// A 40 x 16 disc logo.
void drawLogo(void* graphics, int, int)
{
    auto& g = *static_cast<Graphics*>(graphics);
    SolidBrush blue{Color(0xFF2A5DA8)};
    g.FillRectangle(&blue, 0, 0, 40, 16);
    SolidBrush light{Color(0xFFBFD6F2)};
    // Covers x 14 to 25 and y 4 to 11, so the left edge of the logo stays dark blue.
    g.FillRectangle(&light, 14, 4, 12, 8);
}
ImagePixels logo() { return DrawImagePixels(40, 16, &drawLogo); }

struct Labels : CDialog {
    Labels() : CDialog(IDD_LABELS) {}
    std::vector<UINT> notified;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Notifications are recorded and still passed on to the base class; erasing, by contrast,
        // is answered here completely.
        if (message == WM_NOTIFY)
            notified.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        if (message == WM_ERASEBKGND) { // a plain light background for the labels to show over
            RECT r;
            GetClientRect(&r);
            FillSolidRect(reinterpret_cast<HDC>(wParam), r, RGB(0xF4, 0xF6, 0xF8));
            *result = TRUE;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

struct Label : ::testing::Test {
    static void SetUpTestSuite()
    {
        RegisterFrameworkImages();
        RegisterGeneratedImage(IDB_LOGO40, RT_PNG_NAME, &logo);
        RegisterDialogTemplate(DialogTemplate{
            IDD_LABELS, WS_POPUP | WS_CAPTION, 0, 0, 200, 110, "Etiquetas",
            {{IDC_TITLE, "Static", "Opciones de salida", SS_LEFT, 6, 4, 188, 12},
             {IDC_LEFT, "Static", "Rock & Pop", SS_LEFT, 6, 20, 188, 10},
             {IDC_CENTRE, "Static", "Formato", SS_CENTER, 6, 34, 188, 10},
             {IDC_LINK, "Static", "Visitar la web", SS_LEFT, 6, 48, 188, 10},
             {IDC_OK, "Button", "Aceptar", WS_TABSTOP, 6, 90, 50, 14},
             {IDC_OFF, "Button", "Grabar", WS_TABSTOP, 60, 90, 50, 14},
             {IDC_WEB, "Button", "www.melodara.example", 0, 116, 92, 80, 10}}});
    }
    void SetUp() override
    {
        // The controls exist only once the dialog is created, so the labels are attached after it.
        ASSERT_TRUE(dlg.Create());
        dlg.SetWindowPos(nullptr, 80, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        for (auto [label, id] : {std::pair{&left, IDC_LEFT}, {&centre, IDC_CENTRE}, {&link, IDC_LINK}, {&title, IDC_TITLE}})
            ASSERT_TRUE(label->SubclassDlgItem(id, &dlg));
    }
    // The window goes first; the label objects are members and are destroyed only after this.
    void TearDown() override { dlg.DestroyWindow(); }

    // What the label paints, as 0xRRGGBB pixels of its client size.
    static std::vector<std::uint32_t> paint(CVRXLabel& label, int& width)
    {
        RECT r;
        label.GetClientRect(&r);
        width = RectWidth(r);
        // The bitmap has exactly the client size, so pixel (x, y) is at y * width + x, and callers
        // get the height as size / width.
        MemoryDC dc(RectWidth(r), RectHeight(r));
        label.Paint(dc.GetHDC());
        std::vector<std::uint32_t> px(static_cast<std::size_t>(dc.Width()) * dc.Height());
        dc.ReadPixels(px.data());
        for (auto& p : px)
            p &= 0xFFFFFF;
        return px;
    }
    void show()
    {
        dlg.ShowWindow(SW_SHOW);
        // The first paints have to be over before a test counts paints or clicks; the extra pump
        // lets late ones arrive.
        ASSERT_TRUE(waitFor([&] { return title.PaintCount() > 0 && link.PaintCount() > 0; }));
        pump(150);
    }

    Labels dlg;
    CVRXLabel left, centre, link, title;
};

// The width of one space in the system font, needed because a label's indent is counted in spaces.
int spaceWidth()
{
    MemoryDC dc(10, 10);
    SelectObject(dc.GetHDC(), GetStockFont(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32(dc.GetHDC(), " ", &size);
    return size.cx;
}

} // namespace

TEST_F(Label, AmpersandsShowUnlessTheyAreMnemonics)
{
    int w = 0;
    // Without the prefix a single & is drawn as it stands. This picture is the one the doubled &&
    // has to match.
    auto literal = paint(left, w);
    left.SetLabelText("Rock && Pop").SetAmpersandPrefix(true);
    EXPECT_EQ(paint(left, w), literal) << "one & shows as && does with the prefix on";

    // The prefix is still on from above, so this & marks the "o" and is not drawn itself.
    left.SetLabelText("R&ock");
    auto mnemonic = paint(left, w);
    left.SetLabelText("Rock");
    auto plain = paint(left, w);
    ASSERT_EQ(mnemonic.size(), plain.size());
    // Only the underline under the "o" differs: the lowest rows of the text.
    int firstRow = -1;
    // Pixels are stored row by row, so the first difference divided by the width is its row: index
    // 610 at width 60 is row 10.
    for (std::size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != mnemonic[i] && firstRow < 0)
            firstRow = static_cast<int>(i) / w;
    ASSERT_GE(firstRow, 0) << "the mnemonic is underlined";
    // The first difference has to lie in the lower half; a changed letter shape would show further
    // up.
    EXPECT_GE(firstRow, static_cast<int>(plain.size()) / w / 2);
}

TEST_F(Label, TextColoursWithoutHoverOrDisabledColour)
{
    // -1 means no colour given. Here only the disabled colour is missing, so hovering is tracked.
    // In the next call the hover colour is missing too, which ends the tracking, and the disabled
    // colour falls back to the text colour.
    left.SetTextColors(RGB(0xC0, 0x20, 0x20), RGB(0, 0, 0xFF), -1, false);
    EXPECT_TRUE(left.IsHoverTracking());
    left.SetTextColors(RGB(0xC0, 0x20, 0x20), -1, -1, false);
    EXPECT_FALSE(left.IsHoverTracking());
    EXPECT_EQ(left.GetDisabledColor(), RGB(0xC0, 0x20, 0x20));
    left.EnableWindow(FALSE);
    int w = 0;
    auto px = paint(left, w);
    // paint() delivers 0xRRGGBB, whereas RGB() keeps red in the lowest byte, so the colour is
    // spelled out here.
    EXPECT_NE(std::find(px.begin(), px.end(), 0xC02020u), px.end()) << "disabled text in the same colour";
}

TEST_F(Label, CentredBandsBesideTheTextAreEqual)
{
    // Both ends of the gradient have the same colour, so each band is solid and its pixels can be
    // counted.
    centre.SetNoBackground(true, false).SetGradient(3, 0xFFD02020, 0xFFD02020, 4, 0);
    int w = 0;
    auto px = paint(centre, w);
    int h = static_cast<int>(px.size()) / w;
    // The second row of a band 4 high and centred: for a height of 20 the band covers rows 8 to
    // 11, and y is 9.
    int y = (h - 4) / 2 + 1;
    int leftRun = 0, rightRun = 0;
    while (leftRun < w && px[static_cast<std::size_t>(y * w + leftRun)] == 0xD02020)
        ++leftRun;
    // Counts inwards from the last pixel of the same row, the mirror image of the loop above.
    while (rightRun < w && px[static_cast<std::size_t>(y * w + w - 1 - rightRun)] == 0xD02020)
        ++rightRun;
    // Without this, two missing bands would pass as equal, both 0 long.
    EXPECT_GT(leftRun, 20);
    EXPECT_EQ(leftRun, rightRun);
    EXPECT_LT(leftRun, w / 2) << "the text sits between the bands";
}

TEST_F(Label, AnImageIndentsTheTextOnce)
{
    ASSERT_EQ(left.GetIndent(), 0);
    left.SetNoBackground(true, false).SetPngImage(IDB_LOGO40);
    int w = 0;
    auto px = paint(left, w);
    // The smallest number of whole spaces wider than the 40 pixel image: with a space of 4 pixels,
    // 40 / 4 + 1 = 11 spaces, or 44 pixels.
    int expected = 40 / spaceWidth() + 1;
    EXPECT_EQ(left.GetIndent(), expected);
    EXPECT_EQ(px[static_cast<std::size_t>(5 * w + 2)], 0x2A5DA8u) << "the image at the top-left";
    paint(left, w);
    EXPECT_EQ(left.GetIndent(), expected) << "a second paint keeps it";
}

TEST_F(Label, AnUnchangedTextIsNotRepainted)
{
    show();
    int before = left.PaintCount();
    left.SetLabelText("Rock & Pop");
    // A paint that must not happen cannot be waited for, so the test allows a fixed time for it.
    pump(200);
    EXPECT_EQ(left.PaintCount(), before);
    left.SetLabelText("Jazz");
    EXPECT_TRUE(waitFor([&] { return left.PaintCount() > before; }));
}

TEST_F(Label, LinksNotifyTheParentOrOpenThroughTheDesktop)
{
    TempDir dir;
    std::string record = dir.file("args");
    {
        std::ofstream stub(dir.file("xdg-open"));
        stub << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record << ".tmp'\nmv '" << record
             << ".tmp' '" << record << "'\n";
    }
    std::filesystem::permissions(dir.file("xdg-open"), std::filesystem::perms::owner_all);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The directory goes in front of PATH so that the stub is found before a real xdg-open. The
    // old value is put back at the end.
    setenv("PATH", (dir.path() + ":" + path).c_str(), 1);
    show();

    link.SetUrlLink(true, true);
    // Near the left edge, where the left-aligned text is; the centre of the wide control may lie
    // beyond it.
    clickOn(link.m_hWnd, 10);
    EXPECT_TRUE(waitFor([&] { return dlg.notified.size() == 1; }));
    EXPECT_EQ(dlg.notified, std::vector<UINT>{VRXLABEL_NM_LINKCLICK});
    // Gives an opener started by mistake time to leave its record.
    pump(300);
    EXPECT_FALSE(std::filesystem::exists(record)) << "a notifying link opens nothing";

    // The address holds ; & ? and quotes, which a shell would act on. It has to arrive unchanged
    // and as a single argument.
    link.SetUrlLink(true, false).SetUrl("https://radio.example/list?genre=jazz;rock&x='1'");
    clickOn(link.m_hWnd, 10);
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(record); }));
    std::ifstream in(record);
    std::string line;
    std::vector<std::string> args;
    while (std::getline(in, line))
        args.push_back(line);
    EXPECT_EQ(args, std::vector<std::string>{"https://radio.example/list?genre=jazz;rock&x='1'"});
    setenv("PATH", path.c_str(), 1);
}

TEST_F(Label, SkinControlsScreenshot)
{
    CVRXSkinButton ok, off, web;
    ASSERT_TRUE(ok.SubclassDlgItem(IDC_OK, &dlg));
    ASSERT_TRUE(off.SubclassDlgItem(IDC_OFF, &dlg));
    ASSERT_TRUE(web.SubclassDlgItem(IDC_WEB, &dlg));
    for (CVRXSkinButton* b : {&ok, &off})
        b->SetSkin(IDB_VRX_BUTTON_SKIN, 7);
    // Disabled so that the picture shows this state beside the enabled button.
    off.EnableWindow(FALSE);
    web.SetTextColors();
    web.SetLink(true, "https://melodara.example");
    title.SetBold(true, false).SetNoBackground(true, false).SetTextColors(RGB(0x1F, 0x3A, 0x5F), -1, -1, false);
    title.SetGradient(1, 0x00FFFFFF, 0xFF9DB9D8, 1, 0).SetIndent(2, false);
    left.SetPngImage(IDB_LOGO40);
    left.SetNoBackground(true, false).SetLabelText("Rock & Pop");
    centre.SetNoBackground(true, false).SetGradient(3, 0xFF9DB9D8, 0x009DB9D8, 2, 0);
    link.SetNoBackground(true, false).SetUrlLink(true, true).SetUnderline(true, false).SetTextColors(RGB(0, 0, 0xCD), RGB(0xC0, 0, 0), -1, false);
    show();
    ok.SetFocus();
    RECT client;
    dlg.GetClientRect(&client);
    // The condition holds once pixel (3, 3) has the light background the dialog fills in itself:
    // its red 0xF4 and blue 0xF8 both exceed 0xE0.
    wxImage shot = ScreenShotOfClient(dlg.m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("skin-controls.png"), [&](const wxImage& image) {
                                          return image.GetRed(3, 3) > 0xE0 && image.GetBlue(3, 3) > 0xE0;
                                      });
    // Only the capture is checked; the look of the controls is not compared with anything.
    ASSERT_TRUE(shot.IsOk());
}
