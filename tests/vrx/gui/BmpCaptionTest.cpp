// A dialog given a caption skin: which buttons replace the system caption,
// where they stand, and the minimise place following "Min2Tray" in the
// settings while the dialog is open.
#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Region.h"
#include "platform/win/Profile.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXResizeableDialog.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VrxBmpCaptionMgr.h"

#include "support/RegistryEnv.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

// The caption skin takes three ids in a row (left, middle and right piece, 9721 to 9723) and the
// buttons six (9730 to 9735). New ids must stay out of both runs.
enum : UINT { IDD_CAPTION_TEST = 9720, IDB_CAPTION = 9721, IDB_BUTTONS = 9730 };
constexpr int kCaptionHeight = 26;

void drawPiece(void* graphics, int w, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    // Dark blue from top to bottom, with red low and blue clearly higher. The screenshot test
    // relies on this to recognise the strip.
    LinearGradientBrush band(Rect{0, 0, w, h}, Color(0xFF3A6EA5), Color(0xFF173456), LinearGradientModeVertical);
    g.FillRectangle(&band, 0, 0, w, h);
    Pen light(Color(0xFF7FA8D6), 1.0f);
    g.DrawLine(&light, 0, 0, w, 0);
}
ImagePixels edgePiece() { return DrawImagePixels(10, kCaptionHeight, &drawPiece); }
ImagePixels middlePiece() { return DrawImagePixels(4, kCaptionHeight, &drawPiece); }
// The left piece with a rounded corner: key pixels in its top-left 3 x 3.
ImagePixels roundedPiece()
{
    ImagePixels piece = edgePiece();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3 - y; ++x)
            piece.pixels[static_cast<size_t>(y) * piece.width + x] = 0xFFFF00FF;
    return piece;
}

// Three states of an 18 x 18 button with a glyph per button kind.
template <int Kind> void drawButton(void* graphics, int, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    const ARGB faces[3] = {0xFF2B5685, 0xFF4A82BE, 0xFF1A3A5E};
    // The states lie side by side, at x = 0, 18 and 36 of an image 54 pixels wide.
    for (int state = 0; state < 3; ++state) {
        SolidBrush face{Color(faces[state])};
        g.FillRectangle(&face, state * 18, 0, 18, h);
        Pen glyph(Color(0xFFFFFFFF), 2.0f);
        int x = state * 18;
        // Kind is also the index in m_captionButtonSkins, so the order of these glyphs has to
        // follow the order of the manager's buttons.
        switch (Kind) {
        case 0: g.DrawLine(&glyph, x + 5, 5, x + 13, 13), g.DrawLine(&glyph, x + 13, 5, x + 5, 13); break;
        case 1: g.DrawLine(&glyph, x + 5, 13, x + 13, 13); break;
        case 2: g.DrawRectangle(&glyph, Rect{x + 5, 5, 8, 8}); break;
        case 3: g.DrawRectangle(&glyph, Rect{x + 7, 5, 6, 6}), g.DrawRectangle(&glyph, Rect{x + 5, 8, 6, 6}); break;
        case 4: g.DrawLine(&glyph, x + 9, 4, x + 9, 12), g.DrawLine(&glyph, x + 5, 14, x + 13, 14); break;
        default: g.DrawRectangle(&glyph, Rect{x + 7, 4, 4, 4}), g.DrawLine(&glyph, x + 9, 10, x + 9, 14); break;
        }
    }
}
// The draw callback is a plain function that isn't told which button it draws, so the template
// makes a separate one for each kind.
template <int Kind> ImagePixels button() { return DrawImagePixels(54, 18, &drawButton<Kind>); }

class BmpCaption : public ::testing::Test {
protected:
    // Skins and images have to be in place before a dialog enables its caption, so everything is
    // registered here and the tests only change single settings before Open.
    void SetUp() override
    {
        ASSERT_TRUE(SetProfileRoot("Varnholt Media", "Melodara Caption"));
        // The template has a system caption, so a test can tell from WS_CAPTION whether it was
        // replaced. It has no WS_VISIBLE: visibility can be checked only after ShowWindow.
        RegisterDialogTemplate(DialogTemplate{IDD_CAPTION_TEST, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 80,
                                              "Propiedades",
                                              {{IDOK, "Button", "Aceptar", BS_DEFPUSHBUTTON, 140, 60, 50, 14}}});
        RegisterGeneratedImage(IDB_CAPTION, RT_PNG_NAME, &edgePiece);
        RegisterGeneratedImage(IDB_CAPTION + 1, RT_PNG_NAME, &middlePiece);
        RegisterGeneratedImage(IDB_CAPTION + 2, RT_PNG_NAME, &edgePiece);
        ImageGenerator buttons[6] = {&button<0>, &button<1>, &button<2>, &button<3>, &button<4>, &button<5>};
        CVRXVisualManager& look = CVRXVisualManager::GetInstance();
        for (UINT i = 0; i < 6; ++i) {
            RegisterGeneratedImage(IDB_BUTTONS + i, RT_PNG_NAME, buttons[i]);
            look.m_captionButtonSkins[i] = IDB_BUTTONS + i;
        }
        look.m_caption[0].bitmapId = IDB_CAPTION;
        look.m_caption[0].luminanceChange = 40;
    }
    // The visual manager is a singleton and would carry this skin into later tests. The registered
    // images are not undone here.
    void TearDown() override
    {
        CVRXVisualManager& look = CVRXVisualManager::GetInstance();
        look.m_caption[0] = CVRXVisualManager::CaptionSettings{};
        look.m_border[0].ownSizingBorder = 0;
        for (UINT& skin : look.m_captionButtonSkins)
            skin = 0;
    }
    std::unique_ptr<CVRXResizeableDialog> Open()
    {
        auto dialog = std::make_unique<CVRXResizeableDialog>(IDD_CAPTION_TEST, nullptr);
        // EXPECT is used because ASSERT can't be placed in a function that returns a value.
        EXPECT_TRUE(dialog->Create(IDD_CAPTION_TEST, nullptr));
        return dialog;
    }
    // A button that was never created counts as not shown. IsWindowVisible also needs a visible
    // parent, so the result is false for every button until the dialog is shown.
    static bool Shown(CVRXSkinButton* button) { return button && button->IsWindowVisible(); }

    RegistryEnv m_registry;
};

} // namespace

TEST_F(BmpCaption, HelpAloneKeepsTheSystemCaption)
{
    auto dialog = Open();
    RECT before;
    dialog->GetClientRect(&before);
    // Of the four leading flags, the third asks for the help button and the fourth for close. Help
    // by itself is no reason to drop the system caption, so the strip comes in addition to it.
    ASSERT_EQ(dialog->EnableBmpCaption(false, false, true, false, 0, nullptr, nullptr, true), S_OK);
    EXPECT_EQ(dialog->GetStyle() & WS_CAPTION, WS_CAPTION);
    RECT after;
    dialog->GetClientRect(&after);
    EXPECT_EQ(RectHeight(after), RectHeight(before) + kCaptionHeight) << "the strip is added to the client";
    CVrxBmpCaptionMgr* caption = dialog->GetBmpCaption();
    ASSERT_TRUE(caption);
    EXPECT_TRUE(caption->GetButton(CVrxBmpCaptionMgr::Help));
    EXPECT_FALSE(caption->GetButton(CVrxBmpCaptionMgr::Close));
    RECT ok;
    dialog->GetDlgItem(IDOK)->GetWindowRect(&ok);
    // GetWindowRect answers in screen coordinates; the strip height can be compared only after the
    // conversion to client coordinates.
    dialog->ScreenToClient(&ok);
    EXPECT_GE(ok.top, kCaptionHeight) << "the controls moved below the strip";
    // A dialog takes a caption once. A second call is refused, even with the same arguments.
    EXPECT_EQ(dialog->EnableBmpCaption(false, false, true, false, 0, nullptr, nullptr, true), E_UNEXPECTED);
}

TEST_F(BmpCaption, CloseOrMinimiseReplaceTheSystemCaption)
{
    for (bool close : {true, false}) {
        // Each round needs a fresh dialog, because a caption can't be enabled twice on the same
        // one.
        auto dialog = Open();
        ASSERT_EQ(dialog->EnableBmpCaption(!close, false, false, close, 0, nullptr, nullptr, false), S_OK);
        EXPECT_EQ(dialog->GetStyle() & WS_CAPTION, 0u) << close;
        dialog->ShowWindow(SW_SHOW);
        pump(100);
        RECT client, button;
        dialog->GetClientRect(&client);
        CVRXSkinButton* shown = dialog->GetBmpCaption()->GetButton(close ? CVrxBmpCaptionMgr::Close
                                                                         : CVrxBmpCaptionMgr::Minimize);
        ASSERT_TRUE(Shown(shown));
        shown->GetWindowRect(&button);
        dialog->ScreenToClient(&button);
        // The margin is (26 - 18) / 2 = 4 pixels, both from the right edge and from the top, which
        // centres the button in the strip. A lone button takes this place whichever kind it is.
        EXPECT_EQ(button.right, client.right - (kCaptionHeight - 18) / 2) << "the rightmost place";
        EXPECT_EQ(button.top, (kCaptionHeight - 18) / 2);
    }
}

TEST_F(BmpCaption, TheMinimisePlaceFollowsMin2Tray)
{
    // Set before the caption is enabled, so the first layout already has to pick the tray button.
    CVrxBmpCaptionMgr::SetMin2Tray(true);
    auto dialog = Open();
    NOTIFYICONDATA tray;
    tray.hWnd = dialog->m_hWnd;
    ASSERT_EQ(dialog->EnableBmpCaption(true, true, true, true, 1, &tray, nullptr, true), S_OK);
    ASSERT_EQ(dialog->SetBmpCaptionTitle("Propiedades de la emisora"), S_OK);
    dialog->ShowWindow(SW_SHOW);
    CVrxBmpCaptionMgr* caption = dialog->GetBmpCaption();
    // Minimize and ToTray share one place and only one of them may be visible. The switch is
    // waited for, since it needn't have happened by the time ShowWindow returns.
    ASSERT_TRUE(waitFor([&] { return Shown(caption->GetButton(CVrxBmpCaptionMgr::ToTray)); }));
    EXPECT_FALSE(Shown(caption->GetButton(CVrxBmpCaptionMgr::Minimize)));
    EXPECT_TRUE(Shown(caption->GetButton(CVrxBmpCaptionMgr::Maximize)));
    // The dialog isn't maximised, so of this pair Maximize is the one on show.
    EXPECT_FALSE(Shown(caption->GetButton(CVrxBmpCaptionMgr::Restore)));

    RECT client;
    dialog->GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(dialog->m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("bitmap-caption.png"), [](const wxImage& s) {
                                          // Pixel (1, 13) lies in the left piece, halfway down the
                                          // 26-pixel strip, and so away from the light line in its
                                          // top row.
                                          return s.GetRed(1, 13) < 0x60 && s.GetBlue(1, 13) > 0x40;
                                      });
    EXPECT_LT(shot.GetRed(1, 13), 0x60) << "the caption skin is painted at the top";

    // Nothing is called on the dialog itself: the open caption has to pick up the new setting and
    // swap the buttons.
    CVrxBmpCaptionMgr::SetMin2Tray(false);
    EXPECT_TRUE(waitFor([&] { return Shown(caption->GetButton(CVrxBmpCaptionMgr::Minimize)); }))
        << "the settings change is seen while the dialog is open";
    EXPECT_FALSE(Shown(caption->GetButton(CVrxBmpCaptionMgr::ToTray)));
}

TEST_F(BmpCaption, WithoutACaptionSkinNothingChanges)
{
    // An id of 0 means that there is no caption skin.
    CVRXVisualManager::GetInstance().m_caption[0].bitmapId = 0;
    auto dialog = Open();
    // A missing skin is not an error. The call succeeds without creating a caption manager, and
    // only setting a title later reports E_FAIL.
    EXPECT_EQ(dialog->EnableBmpCaption(true, true, true, true, 0, nullptr, nullptr, true), S_OK);
    EXPECT_FALSE(dialog->GetBmpCaption());
    EXPECT_EQ(dialog->GetStyle() & WS_CAPTION, WS_CAPTION);
    EXPECT_EQ(dialog->SetBmpCaptionTitle("x"), E_FAIL);
}

TEST_F(BmpCaption, AnOwnBorderCutsTheKeyCornersOutOfTheWindow)
{
    // Replaces the square left piece that SetUp registered; it has to happen before the caption
    // loads its images.
    RegisterGeneratedImage(IDB_CAPTION, RT_PNG_NAME, &roundedPiece);
    CVRXVisualManager::GetInstance().m_border[0].ownSizingBorder = 1;
    auto dialog = Open();
    ASSERT_EQ(dialog->EnableBmpCaption(false, false, false, true, 0, nullptr, nullptr, false), S_OK);
    EXPECT_EQ(dialog->GetStyle() & WS_THICKFRAME, 0u) << "the skin draws the sizing border";
    RECT client;
    dialog->GetClientRect(&client);
    // Widens the window by 10 pixels after the caption is in place, so the window shape has to be
    // worked out again for the new size.
    dialog->SetWindowPos(nullptr, 0, 0, RectWidth(client) + 10, RectHeight(client), SWP_NOMOVE | SWP_NOZORDER);
    CRgn shape;
    // GetWindowRgn copies into an existing region, so an empty one is created first.
    ASSERT_TRUE(shape.CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(dialog->m_hWnd, shape), RGN_ERROR);
    EXPECT_FALSE(shape.PtInRegion(0, 0)) << "a key pixel of the corner";
    // The first pixel to the right of the three key pixels in the top row.
    EXPECT_TRUE(shape.PtInRegion(3, 0));
    EXPECT_TRUE(shape.PtInRegion(5, 5));
    // This x lies in the 10 pixels gained by the resize and y = 40 is below the 26-pixel strip. A
    // shape kept from the old width would not contain the point.
    EXPECT_TRUE(shape.PtInRegion(RectWidth(client) + 5, 40)) << "below the strip the client is whole";
    // TearDown leaves registered images alone, so the square piece is put back here.
    RegisterGeneratedImage(IDB_CAPTION, RT_PNG_NAME, &edgePiece);
}
