/*
 * Takes a resizable dialog, built from a template with many kinds of control, through layout,
 * painting and theme checks. The suite registers the template and two drawn images once, before a
 * dialog looks them up by id. The dialog's constructor puts a gradient and both images in its
 * background, and OnInitDialog fills the controls and binds them to the dialog's growth. The tests
 * then compare window rectangles before and after a resize, read pixels painted into a memory DC,
 * and take a screenshot.
 */
#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/ThemeParts.h"
#include "platform/ui/WxDc.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXVisualManager.h"

#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace Gdiplus;

namespace {

// Names without a value count on from the one before, so the controls run from 1001 to 1014 and a
// name put in the middle renumbers those after it.
enum : UINT {
    IDD_TEST = 9100, IDB_BANNER = 9101, IDB_LOGO = 9102,
    IDC_TITLE = 1001, IDC_NAME_LABEL, IDC_NAME, IDC_FORMAT_LABEL, IDC_FORMAT, IDC_LIST, IDC_OPTIONS,
    IDC_NORMALIZE, IDC_TAGS, IDC_MP3, IDC_OGG, IDC_PROGRESS, IDC_VOLUME, IDC_STATUS
};

// A blue band with soft waves: the banner across the top, stretched to width.
void drawBanner(void* graphics, int w, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    LinearGradientBrush band(Rect{0, 0, w, h}, Color(0xFF1F3A5F), Color(0xFF4A7DB3), LinearGradientModeHorizontal);
    g.FillRectangle(&band, 0, 0, w, h);
    Pen wave(Color(0x30FFFFFF), 1.0f);
    // Three zigzag lines start at y = 14, 22 and 30, each built from 16 pixel periods that go down
    // 4 pixels and up again. Only whole periods are drawn; the 256 pixel banner holds exactly 16,
    // so the line ends at the height where it began.
    for (int line = 0; line < 3; ++line)
        for (int x = 0; x + 16 <= w; x += 16) {
            int y = 14 + line * 8;
            g.DrawLine(&wave, x, y, x + 8, y + 4);
            g.DrawLine(&wave, x + 8, y + 4, x + 16, y);
        }
    Pen edge(Color(0xFF15293F), 1.0f);
    g.DrawLine(&edge, 0, h - 1, w, h - 1);
}

// The program's name with a disc, on the banner's own left colour.
void drawLogo(void* graphics, int w, int h)
{
    auto& g = *static_cast<Graphics*>(graphics);
    SolidBrush back{Color(0xFF1F3A5F)};
    g.FillRectangle(&back, 0, 0, w, h);
    Pen ring(Color(0xFFB8D4F0), 2.0f);
    // Draws three nested squares around (24, 24), with half sides of 14, 10 and 6.
    for (int r = 14; r >= 6; r -= 4)
        g.DrawRectangle(&ring, Rect{24 - r, 24 - r, 2 * r, 2 * r});
    Font title("Sans", 20, FontStyleBold);
    Font sub("Sans", 11);
    SolidBrush white{Color(0xFFFFFFFF)};
    SolidBrush pale{Color(0xFFB8D4F0)};
    // A layout rectangle of zero width and height sets only the starting point, so the text is
    // neither wrapped nor cut.
    g.DrawString("Melodara", &title, RectF{48, 4, 0, 0}, nullptr, &white);
    g.DrawString("Convertidor de audio", &sub, RectF{50, 29, 0, 0}, nullptr, &pale);
}

// Both images are 48 pixels high. The layout test expects the controls to move down by this
// number, so a new height must be changed there too.
ImagePixels banner() { return DrawImagePixels(256, 48, &drawBanner); }
ImagePixels logo() { return DrawImagePixels(220, 48, &drawLogo); }

void registerTemplate()
{
    constexpr DWORD tab = WS_TABSTOP;
    // Positions and sizes are in dialog units, not pixels, and become pixels through the dialog's
    // base units. The layout test repeats the numbers of the first label and of the whole dialog.
    RegisterDialogTemplate(DialogTemplate{
        IDD_TEST, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 260, 190, "Convertir archivos de audio",
        {
            {IDC_NAME_LABEL, "Static", "Carpeta de destino:", SS_LEFT, 8, 8, 80, 10},
            {IDC_NAME, "Edit", "/home/musica/conversiones", ES_AUTOHSCROLL | tab, 90, 6, 162, 14},
            {IDC_FORMAT_LABEL, "Static", "Formato:", SS_LEFT, 8, 26, 80, 10},
            {IDC_FORMAT, "ComboBox", "", CBS_DROPDOWNLIST | tab, 90, 24, 162, 60},
            {IDC_LIST, "SysListView32", "", LVS_REPORT | tab, 8, 44, 170, 90},
            {IDC_OPTIONS, "Button", "Opciones", BS_GROUPBOX, 184, 42, 68, 92},
            {IDC_NORMALIZE, "Button", "Normalizar", BS_AUTOCHECKBOX | tab, 190, 54, 58, 12},
            {IDC_TAGS, "Button", "Copiar tags", BS_AUTOCHECKBOX | tab, 190, 68, 58, 12},
            {IDC_MP3, "Button", "MP3", BS_AUTORADIOBUTTON | WS_GROUP | tab, 190, 86, 58, 12},
            {IDC_OGG, "Button", "Ogg Vorbis", BS_AUTORADIOBUTTON, 190, 100, 58, 12},
            {IDC_VOLUME, "msctls_trackbar32", "", tab, 186, 116, 64, 14},
            {IDC_PROGRESS, "msctls_progress32", "", 0, 8, 140, 244, 10},
            {IDC_STATUS, "Static", "3 archivos listos para convertir", SS_LEFT, 8, 156, 150, 10},
            {IDOK, "Button", "Convertir", BS_DEFPUSHBUTTON | tab, 148, 170, 50, 14},
            {IDCANCEL, "Button", "Cancelar", BS_PUSHBUTTON | tab, 202, 170, 50, 14},
        }});
}

class ConvertDlg : public CVRXResizeableDialog {
public:
    ConvertDlg() : CVRXResizeableDialog(IDD_TEST, nullptr, TRUE)
    {
        Background().m_info.SetGradient(RGB(0xFE, 0xFC, 0xFC), RGB(0xDD, 0xE6, 0xF0), LinearGradientModeVertical);
        Background().m_info.AddPngLayer(IDB_BANNER, 12, 0, 0, 1, 0x00FFFFFF);
        // Added after the banner and therefore painted over it, which the painting test checks by
        // looking for the white title.
        Background().m_info.AddPngLayer(IDB_LOGO, 0, 0, 0, 1, 0x00FFFFFF);
    }
    BOOL OnInitDialog() override
    {
        CVRXResizeableDialog::OnInitDialog();
        HWND list = ::GetDlgItem(m_hWnd, IDC_LIST);
        const char* columns[] = {"Archivo", "Duración", "Formato"};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNA col{LVCF_TEXT | LVCF_WIDTH, 0, 90, columns[i], 0, i};
            ::SendMessage(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
        }
        const char* rows[][3] = {{"01 - Intro.wav", "1:32", "WAV"}, {"02 - Lluvia.mp3", "4:05", "MP3"},
                                 {"03 - Final.ogg", "3:47", "OGG"}};
        // The row has to exist before its other cells can be set. Inserting it fills column 0, so
        // the inner loop starts at column 1.
        for (int r = 0; r < 3; ++r) {
            LVITEMA item{LVIF_TEXT, r, 0, 0, 0, rows[r][0], 0};
            ::SendMessage(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
            for (int c = 1; c < 3; ++c) {
                LVITEMA sub{LVIF_TEXT, r, c, 0, 0, rows[r][c], 0};
                ::SendMessage(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
            }
        }
        HWND format = ::GetDlgItem(m_hWnd, IDC_FORMAT);
        for (const char* f : {"MP3 - 192 kbit/s", "Ogg Vorbis - calidad 6", "WAV PCM"})
            ::SendMessage(format, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
        ::SendMessage(format, CB_SETCURSEL, 0, 0);
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_NORMALIZE), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_MP3), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_PROGRESS), PBM_SETPOS, 40, 0);
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_VOLUME), TBM_SETPOS, TRUE, 70);

        // Shares of the list's extra width for its columns: when the list grows by 100 pixels, the
        // first two get 50 each and the third keeps its width.
        std::vector<double> columnFactors{0.5, 0.5, 0};
        // The four numbers are the shares of the dialog's growth added to left, top, width and
        // height. With the dialog 100 wider and 50 higher, 0, 0, 1, 0 makes this field 100 wider,
        // while 1, 1, 0, 0 moves the OK button by 100 and 50 and keeps its size.
        BindCtl(IDC_NAME, 0, 0, 1, 0);
        BindCtl(IDC_FORMAT, 0, 0, 1, 0);
        BindCtl(IDC_LIST, columnFactors, 0, 0, 1, 1);
        // The group box and the controls inside it need the same shares, or they would drift apart
        // when the dialog grows.
        for (int id : {IDC_OPTIONS, IDC_NORMALIZE, IDC_TAGS, IDC_MP3, IDC_OGG, IDC_VOLUME})
            BindCtl(id, 1, 0, 0, 0);
        BindCtl(IDC_PROGRESS, 0, 1, 1, 0);
        BindCtl(IDC_STATUS, 0, 1, 0, 0);
        BindCtl(IDOK, 1, 1, 0, 0);
        BindCtl(IDCANCEL, 1, 1, 0, 0);
        return TRUE;
    }
};

RECT placeOf(const CWnd& dlg, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &r);
    dlg.ScreenToClient(&r);
    return r;
}

int columnWidth(const CWnd& dlg, int column)
{
    return static_cast<int>(::SendMessage(::GetDlgItem(dlg.m_hWnd, IDC_LIST), LVM_GETCOLUMNWIDTH, column, 0));
}

struct TemplateDialog : ::testing::Test {
    static void SetUpTestSuite()
    {
        registerTemplate();
        RegisterGeneratedImage(IDB_BANNER, "PNG", &banner);
        RegisterGeneratedImage(IDB_LOGO, "PNG", &logo);
        // This background is shared by the whole program and ends in a lighter colour than the
        // dialog's own. The painting test expects 0xDD at the bottom, so it also shows that the
        // dialog's own gradient is the one used.
        CVRXVisualManager::GetInstance().GlobalBackground().SetGradient(RGB(0xFE, 0xFC, 0xFC), RGB(0xEE, 0xF3, 0xF4), 1);
    }
};

// Tests run side by side on one screen: the others stay right of the screenshot.
void keepClearOfTheScreenshot(CWnd& dlg)
{
    dlg.SetWindowPos(nullptr, 760, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

} // namespace

TEST_F(TemplateDialog, BoundControlsFollowResizesBelowTheBanner)
{
    ConvertDlg dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.IsWindow());
    keepClearOfTheScreenshot(dlg);
    // The banner moved every control down by its height and the dialog grew.
    RECT label = placeOf(dlg, IDC_NAME_LABEL);
    // The label's template entry is x 8, y 8, width 80, height 10; as a RECT its right and bottom
    // edges are 8 + 80 = 88 and 8 + 10 = 18.
    RECT expected = DialogUnitsToPixels(RECT{8, 8, 88, 18}, GetDialogBaseUnits());
    EXPECT_EQ(label.top, expected.top + 48);
    // The template's height and the height added for the banner are kept apart. Their sum must be
    // the 190 units in pixels plus 48.
    EXPECT_EQ(dlg.TemplateRect().bottom + dlg.m_pendingExtraHeight,
              DialogUnitsToPixels(RECT{0, 0, 260, 190}, GetDialogBaseUnits()).bottom + 48);

    dlg.ShowWindow(SW_SHOW);
    pump();
    RECT client;
    dlg.GetClientRect(&client);
    // The starting places are read after the dialog is shown and its events are handled, so later
    // differences come from the resize alone.
    const RECT ok0 = placeOf(dlg, IDOK), list0 = placeOf(dlg, IDC_LIST), check0 = placeOf(dlg, IDC_TAGS);
    const RECT progress0 = placeOf(dlg, IDC_PROGRESS), label0 = placeOf(dlg, IDC_NAME_LABEL);
    const int col0 = columnWidth(dlg, 0), col2 = columnWidth(dlg, 2);

    // The new size is the client size plus 100 and 50, so the shifts expected below are these same
    // numbers times each control's share.
    dlg.SetWindowPos(nullptr, 0, 0, RectWidth(client) + 100, RectHeight(client) + 50, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    RECT ok = placeOf(dlg, IDOK), list = placeOf(dlg, IDC_LIST), check = placeOf(dlg, IDC_TAGS);
    RECT progress = placeOf(dlg, IDC_PROGRESS), label1 = placeOf(dlg, IDC_NAME_LABEL);
    EXPECT_EQ(ok.left - ok0.left, 100);
    EXPECT_EQ(ok.top - ok0.top, 50);
    EXPECT_EQ(RectWidth(list) - RectWidth(list0), 100);
    EXPECT_EQ(RectHeight(list) - RectHeight(list0), 50);
    EXPECT_EQ(check.left - check0.left, 100);
    // The controls in the right column have no share in the height, so they keep their top edge.
    EXPECT_EQ(check.top, check0.top);
    EXPECT_EQ(progress.top - progress0.top, 50);
    EXPECT_EQ(RectWidth(progress) - RectWidth(progress0), 100);
    EXPECT_EQ(label1.left, label0.left);
    EXPECT_EQ(columnWidth(dlg, 0) - col0, 50);
    EXPECT_EQ(columnWidth(dlg, 2), col2);
    // The widgets on screen are where the window records say.
    wxWindow* okWidget = WxWidgetOf(::GetDlgItem(dlg.m_hWnd, IDOK));
    ASSERT_NE(okWidget, nullptr);
    // The position of a wxWidgets child is relative to its parent, as are the coordinates from
    // placeOf, so the two compare directly.
    EXPECT_EQ(okWidget->GetPosition(), wxPoint(ok.left, ok.top));

    // Smaller than the template: everything back in its template place.
    dlg.SetWindowPos(nullptr, 0, 0, RectWidth(client) - 40, RectHeight(client) - 40, SWP_NOMOVE | SWP_NOZORDER);
    // The dialog is now 40 pixels smaller than its template both ways. The growth counts as zero
    // then, not as minus 40, so the button is back exactly where it started.
    pump(50);
    ok = placeOf(dlg, IDOK);
    EXPECT_EQ(ok.left, ok0.left);
    EXPECT_EQ(ok.top, ok0.top);

    // The minimum tracking size is the template plus the banner.
    MINMAXINFO info{};
    dlg.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The scale is a whole number: 96 dpi gives 1, 144 still gives 1 and 192 gives 2. The max
    // keeps a screen below 96 dpi from giving 0. client still holds the size from before the
    // resizes.
    EXPECT_EQ(info.ptMinTrackSize.x, RectWidth(client) * std::max(GetScreenDpi(LOGPIXELSX) / 96, 1));
    EXPECT_EQ(info.ptMinTrackSize.y, RectHeight(client) * std::max(GetScreenDpi(LOGPIXELSY) / 96, 1));
    dlg.DestroyWindow();
}

TEST_F(TemplateDialog, PaintsBackgroundLayersAndSavesAScreenshot)
{
    ConvertDlg dlg;
    ASSERT_TRUE(dlg.Create());
    RECT client;
    dlg.GetClientRect(&client);
    dlg.SetWindowPos(nullptr, 10, 10, RectWidth(client) + 120, RectHeight(client) + 60, SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    pump(400);
    // Read again because the resize made it larger; the sizes and sample points below depend on
    // the new values.
    dlg.GetClientRect(&client);

    // The background as the dialog prints it.
    MemoryDC memory(RectWidth(client), RectHeight(client));
    // WM_ERASEBKGND carries its target DC in wParam, so the dialog can be made to paint its
    // background into memory, without child controls or other windows on top.
    dlg.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.GetHDC()), 0);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(memory.Width()) * memory.Height());
    memory.ReadPixels(pixels.data());
    auto at = [&](int x, int y) { return Color(pixels[static_cast<std::size_t>(y * memory.Width() + x)]); };
    // The banner is dark blue across the whole width.
    for (int x : {2, RectWidth(client) / 2, RectWidth(client) - 60}) {
        // Row 40 is inside the 48 pixel banner but below the waves, which end at y = 34. The
        // banner's red runs from 0x1F to 0x4A, well under the limit, while the gradient behind it
        // would be far above.
        Color c = at(x, 40);
        EXPECT_LT(c.GetR(), 0x70) << x;
        EXPECT_GT(c.GetB(), c.GetR()) << x;
    }
    // The logo lies over the banner's left end: white title text there.
    int white = 0;
    // The area holds the title, which starts at (48, 4), and stops above the second line of text
    // at y = 29. That line's pale blue has a red of 0xB8 and would not count anyway.
    for (int x = 48; x < 200; ++x)
        for (int y = 4; y < 28; ++y)
            white += at(x, y).GetR() > 0xE0 && at(x, y).GetB() > 0xE0;
    EXPECT_GT(white, 50);
    // Below it the gradient runs from near white to the end colour.
    Color top = at(5, 52), bottom = at(5, RectHeight(client) - 1);
    // Row 52 is just below the banner. The last row must come within 3 of the gradient's end,
    // whose red is 0xDD.
    EXPECT_GT(top.GetR(), 0xF5);
    EXPECT_LT(bottom.GetR(), top.GetR());
    EXPECT_NEAR(bottom.GetR(), 0xDD, 3);
    // The size grip at the bottom-right corner: a dark dot with its light edge.
    EXPECT_EQ(at(RectWidth(client) - 2, RectHeight(client) - 2).GetValue() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(at(RectWidth(client) - 4, RectHeight(client) - 4).GetValue() & 0xFFFFFF, 0xB8B4A3u);

    // The screenshot of the dialog as it stands on screen.
    wxImage shot = ScreenShotOfClient(dlg.m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("template-dialog.png"),
                                      [&](const wxImage& s) { return s.GetRed(RectWidth(client) / 2, 40) < 0x70; });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetWidth(), RectWidth(client));
    // The banner shows on screen too.
    EXPECT_LT(shot.GetRed(RectWidth(client) / 2, 40), 0x70);
    dlg.DestroyWindow();
}

TEST_F(TemplateDialog, ThemedAndClassicFrameControls)
{
    ConvertDlg dlg;
    ASSERT_TRUE(dlg.Create());
    keepClearOfTheScreenshot(dlg);
    dlg.ShowWindow(SW_SHOW);
    pump(50);
    // The same calls run with visual styles on and then off, so both drawing paths are covered;
    // the trace names the pass in a failure message.
    for (bool styles : {true, false}) {
        SCOPED_TRACE(styles ? "themed" : "classic");
        ui::SetVisualStylesAvailable(styles);
        EXPECT_EQ(CUxTheme::IsThemeEnabled(true), styles);
        MemoryDC memory(60, 30);
        EXPECT_TRUE(CUxTheme::DrawFrameControl(DFCS_BUTTONPUSH, dlg.m_hWnd, memory.GetHDC(), RECT{0, 0, 60, 30},
                                               DFC_BUTTON, nullptr));
        // A three-state box has no themed form; the classic look draws it as a check box.
        EXPECT_EQ(CUxTheme::DrawFrameControl(DFCS_BUTTON3STATE, dlg.m_hWnd, memory.GetHDC(), RECT{0, 0, 60, 30},
                                             DFC_BUTTON, nullptr) != FALSE,
                  !styles);
        std::vector<std::uint32_t> pixels(60 * 30);
        memory.ReadPixels(pixels.data());
        int drawn = 0;
        // The DC starts out white, so a pixel of another colour must have been painted by the
        // calls above.
        for (std::uint32_t p : pixels)
            drawn += (p & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_GT(drawn, 20); // something like a button frame was painted
    }
    // The loop ends with styles off, and the theme object below needs them on again.
    ui::SetVisualStylesAvailable(true);
    CUxTheme::IsThemeEnabled(true);
    {
        // A theme object draws its class's parts, inside the clip only.
        MemoryDC memory(40, 20);
        CUxTheme theme(memory.GetHDC(), dlg.m_hWnd, "BUTTON");
        const RECT clip{0, 0, 20, 20};
        // The target is 40 pixels wide but the clip covers only its left half, so a part that
        // ignored the clip could paint into the right half.
        EXPECT_EQ(theme.DrawBackground(3, 5, RECT{0, 0, 40, 20}, &clip), S_OK); // a ticked check box
        std::vector<std::uint32_t> pixels(40 * 20);
        memory.ReadPixels(pixels.data());
        int inside = 0, outside = 0;
        // Splits the painted pixels at x = 20, the edge of the clip.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                if ((pixels[y * 40 + x] & 0xFFFFFF) != 0xFFFFFF)
                    ++(x < 20 ? inside : outside);
        EXPECT_GT(inside, 10);
        EXPECT_EQ(outside, 0);
    }

    // A child painting its parent's background lines the pattern up with it.
    MemoryDC memory(40, 20);
    HWND status = ::GetDlgItem(dlg.m_hWnd, IDC_STATUS);
    EXPECT_EQ(CUxTheme::DrawParentBackground(status, memory.GetHDC(), nullptr), S_OK);
    std::vector<std::uint32_t> pixels(40 * 20);
    memory.ReadPixels(pixels.data());
    // The first pixel is the label's own top left corner, which lies near the bottom of the
    // dialog. Without the shift it would show the dialog's corner, where the dark banner has a red
    // of about 0x1F, and the lower limit would fail.
    Color c(pixels[0]);
    EXPECT_GT(c.GetR(), 0xD0); // the gradient near the bottom, not the white of an untouched DC
    EXPECT_LT(c.GetR(), 0xFE);
    dlg.DestroyWindow();
}
