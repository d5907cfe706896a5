/*
 * Checks on real windows that controls are painted with the brushes and text colours their dialog
 * answers to the WM_CTLCOLOR messages, with visual styles and without, and that tab controls on a
 * resizeable dialog take over its background. Expected pixels mostly come from PrintedBackground,
 * which has the dialog erase itself into a memory DC, and are compared with a screenshot of the
 * client area. Another group counts WM_PRINT messages to see when the brush for the controls is
 * made anew. The visual style switch and the tab background source reach beyond a single dialog,
 * and a template must be registered before a dialog is created from it.
 */
#include "platform/ui/ControlColors.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ThemeParts.h"
#include "vrx/UxTheme.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXVisualManager.h"

#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

enum : UINT { IDD_COLOURS = 9200, IDC_LABEL = 1101, IDC_CHECKERED, IDC_CHECK, IDC_READONLY, IDC_LIST };

// These four lie far apart from each other and from the gradient's blue-grey, so a pixel tells
// which answer painted it even with the wide tolerance used for smoothed text.
constexpr COLORREF kCream = RGB(0xFF, 0xF0, 0xC0);
constexpr COLORREF kListBk = RGB(0x30, 0x50, 0x90);
constexpr COLORREF kListText = RGB(0xFF, 0x40, 0x40);
constexpr COLORREF kCheckText = RGB(0x00, 0xA0, 0x00);
// A 2 x 2 pattern: red, blue / blue, red.
const std::uint32_t kChecker[] = {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000};

// Called by the parameterized suite as well as by showThemed, so that either group of tests can
// run without the other.
void registerTemplate()
{
    RegisterDialogTemplate(DialogTemplate{
        IDD_COLOURS, WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 200, 130, "Colores",
        {
            {IDC_LABEL, "Static", "Etiqueta", SS_LEFT, 8, 8, 150, 10},
            {IDC_CHECKERED, "Static", "", SS_LEFT, 8, 22, 60, 10},
            {IDC_CHECK, "Button", "Opcion", BS_AUTOCHECKBOX, 8, 36, 150, 12},
            {IDC_READONLY, "Edit", "solo", ES_READONLY, 8, 52, 150, 14},
            {IDC_LIST, "ListBox", "", 0, 8, 72, 150, 50},
        }});
}

// A horizontal gradient shows a pattern that does not line up with the window.
class ColoursDlg : public CVRXResizeableDialog {
public:
    ColoursDlg() : CVRXResizeableDialog(IDD_COLOURS, nullptr, TRUE)
    {
        Background().m_info.SetGradient(RGB(0x20, 0x60, 0xA0), RGB(0xF0, 0xF0, 0xF0), 0);
    }
    // The WM_CTLCOLOR answers only lend these brushes to the painting code, so they have to live
    // as long as a control may still paint; the tests destroy the window before the dialog object
    // goes.
    ~ColoursDlg() override
    {
        DeleteObject(m_checker);
        DeleteObject(m_listBrush);
    }
    BOOL OnInitDialog() override
    {
        CVRXResizeableDialog::OnInitDialog();
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_LIST), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("WWWWWWWWWWWW"));
        return TRUE;
    }
    // The dialog's own answers for two controls; the rest is the engine's.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // These two casts hold a control and a DC only for the WM_CTLCOLOR messages; for other
        // messages they are meaningless, which is why each use below tests the message first.
        HWND control = reinterpret_cast<HWND>(lParam);
        HDC hdc = reinterpret_cast<HDC>(wParam);
        if (message == WM_CTLCOLORSTATIC && control == ::GetDlgItem(m_hWnd, IDC_CHECKERED)) {
            // The control paints in its own coordinates, so the brush origin is moved back by the
            // control's place in the dialog. For a control at (13, 36) the origin becomes (-13,
            // -36) and its pixel (0, 0) takes pattern pixel (13, 36), which is (1, 0) in the 2 x 2
            // tile: blue, as the dialog's own grid has it there.
            POINT corner{0, 0};
            MapWindowPoints(control, m_hWnd, &corner, 1);
            SetBrushOrgEx(hdc, -corner.x, -corner.y, nullptr);
            *result = reinterpret_cast<LRESULT>(m_checker);
            return TRUE;
        }
        if (message == WM_CTLCOLORSTATIC && control == ::GetDlgItem(m_hWnd, IDC_CHECK)) {
            *result = reinterpret_cast<LRESULT>(HandleCtlColor(control, hdc, CTLCOLOR_STATIC));
            // Set after HandleCtlColor, so that this colour stands whatever text colour the engine
            // chose; the brush remains the engine's.
            SetTextColor(hdc, kCheckText);
            return TRUE;
        }
        // The control is not compared here: the template has a single list box.
        if (message == WM_CTLCOLORLISTBOX) {
            SetTextColor(hdc, kListText);
            *result = reinterpret_cast<LRESULT>(m_listBrush);
            return TRUE;
        }
        return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
    }

private:
    HBRUSH m_checker = CreatePatternBrush(2, 2, kChecker);
    HBRUSH m_listBrush = CreateSolidBrush(kListBk);
};

// The control's rectangle in the dialog's client coordinates, the same ones that the screenshot
// and PrintedBackground use.
RECT placeOf(const CWnd& dlg, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &r);
    dlg.ScreenToClient(&r);
    return r;
}

COLORREF pixel(const wxImage& image, int x, int y)
{
    return RGB(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Compares channel by channel, limits included: with a tolerance of 4, 0xC0 matches 0xC4 but not
// 0xC5. One channel out of range is enough to fail.
bool near(COLORREF a, COLORREF b, int tolerance = 4)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// How many pixels of the area come near the colour (text is smoothed).
int pixelsNear(const wxImage& image, const RECT& area, COLORREF colour)
{
    // A true comparison adds one. The right and bottom edges are left out, as usual for a RECT.
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += near(pixel(image, x, y), colour, 40);
    return n;
}

// The dialog's background as it prints it.
class PrintedBackground {
public:
    // Takes the picture once, at construction: WM_ERASEBKGND draws into a memory DC of the
    // client's size and the pixels are copied out. A later change of size or look needs a new
    // object.
    explicit PrintedBackground(CWnd& dlg)
    {
        RECT client;
        dlg.GetClientRect(&client);
        m_width = RectWidth(client);
        m_height = RectHeight(client);
        MemoryDC memory(m_width, m_height);
        dlg.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.GetHDC()), 0);
        m_pixels.resize(static_cast<std::size_t>(m_width) * m_height);
        memory.ReadPixels(m_pixels.data());
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF At(int x, int y) const
    {
        // Rows follow each other from the top, m_width pixels each. The pixel is 0xAARRGGBB while
        // a COLORREF keeps red in the low byte, so the channels are taken apart and put together
        // again: 0xFF2060A0 gives RGB(0x20, 0x60, 0xA0). The coordinates are not checked and must
        // lie inside the client area.
        std::uint32_t p = m_pixels[static_cast<std::size_t>(y) * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int m_width = 0, m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

// The parameter says whether visual styles are available: true for the themed run, false for the
// classic one. TearDown makes them available again, so that a classic run does not change what the
// next test sees.
struct ControlColoursOnScreen : ::testing::TestWithParam<bool> {
    static void SetUpTestSuite()
    {
        registerTemplate();
        CVRXVisualManager::GetInstance().m_editBk[2] = kCream;
    }
    void SetUp() override
    {
        // Wherever this file switches the styles, IsThemeEnabled(true) follows at once, and only
        // then are brushes asked for.
        ui::SetVisualStylesAvailable(GetParam());
        CUxTheme::IsThemeEnabled(true);
    }
    void TearDown() override
    {
        ui::SetVisualStylesAvailable(true);
        CUxTheme::IsThemeEnabled(true);
    }
};

} // namespace

TEST_P(ControlColoursOnScreen, ControlsShowTheColoursTheirDialogGives)
{
    const bool themed = GetParam();
    ColoursDlg dlg;
    ASSERT_TRUE(dlg.Create());
    // The two runs use different columns of the screen, so that their windows do not cover each
    // other when they run at the same time.
    dlg.SetWindowPos(nullptr, themed ? 10 : 430, 590, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    pump(300);
    // Taken before the screenshot, as both the wait condition and the later checks compare against
    // it.
    const PrintedBackground background(dlg);
    const int W = background.Width(), H = background.Height();
    auto backgroundAt = [&](int x, int y) { return background.At(x, y); };

    // The engine's own brush: the printed background, lined up with each
    // control (themed), or none but transparency (classic).
    HBRUSH brush = dlg.GetCtlBackgroundBrush();
    EXPECT_EQ(brush != nullptr, themed);
    const RECT label = placeOf(dlg, IDC_LABEL);
    if (brush) {
        AttributeDC dc;
        // HandleCtlColor has to run before the colours are read: it prepares the DC so that brush
        // point (0, 0) falls on the label's corner. Point (30, 2) must then equal the dialog's
        // pixel 30 to the right and 2 below that corner; a brush left at its default origin would
        // show another part of the gradient.
        ASSERT_EQ(dlg.HandleCtlColor(::GetDlgItem(dlg.m_hWnd, IDC_LABEL), dc.GetHDC(), CTLCOLOR_STATIC), brush);
        EXPECT_TRUE(near(BrushColourAt(brush, dc.GetHDC(), POINT{0, 0}), backgroundAt(label.left, label.top), 1));
        EXPECT_TRUE(near(BrushColourAt(brush, dc.GetHDC(), POINT{30, 2}), backgroundAt(label.left + 30, label.top + 2), 1));
    }

    const RECT checkered = placeOf(dlg, IDC_CHECKERED), check = placeOf(dlg, IDC_CHECK);
    const RECT edit = placeOf(dlg, IDC_READONLY), list = placeOf(dlg, IDC_LIST);
    // An even sum of the coordinates is red, an odd one blue: (3, 3) is red and (4, 3) blue. The
    // coordinates are the dialog's, so the check fails if the pattern starts at the control's own
    // corner and that corner has an odd sum.
    auto checkerAt = [](int x, int y) { return (x + y) % 2 ? RGB(0, 0, 0xFF) : RGB(0xFF, 0, 0); };
    wxImage shot = ScreenShotOfClient(dlg.m_hWnd, W, H, artifactPath(themed ? "control-colours.png" : "control-colours-classic.png"),
                                      [&](const wxImage& s) {
                                          // Every control checked below has painted.
                                          return pixel(s, checkered.left + 3, checkered.top + 3) ==
                                                     checkerAt(checkered.left + 3, checkered.top + 3) &&
                                                 near(pixel(s, edit.right - 8, (edit.top + edit.bottom) / 2), kCream) &&
                                                 near(pixel(s, list.right - 12, list.bottom - 8), kListBk) &&
                                                 pixelsNear(s, check, kCheckText) > 10;
                                      });
    ASSERT_TRUE(shot.IsOk());
    // Statics and check boxes over the window show its background beside their text.
    for (POINT p : {POINT{label.right - 4, label.top + 4}, POINT{check.right - 4, check.top + 5}})
        EXPECT_TRUE(near(pixel(shot, p.x, p.y), backgroundAt(p.x, p.y))) << p.x << "," << p.y;
    // A pattern given to a static lines up with the window, pixel for pixel.
    int matching = 0, total = 0;
    // Compared without tolerance, as a pattern shifted by one pixel would swap every colour.
    // Counting gives a single failure message instead of one for each pixel.
    for (int y = checkered.top; y < checkered.bottom; ++y)
        for (int x = checkered.left; x < checkered.right; ++x, ++total)
            matching += pixel(shot, x, y) == checkerAt(x, y);
    EXPECT_EQ(matching, total);
    // The read-only edit has the visual manager's colour of its state.
    EXPECT_TRUE(near(pixel(shot, edit.right - 8, (edit.top + edit.bottom) / 2), kCream));
    // The list box its dialog's brush and text colour.
    EXPECT_TRUE(near(pixel(shot, list.right - 12, list.bottom - 8), kListBk));
    // Only the top 24 rows are searched, where the one item stands. Its wide letters leave enough
    // pixels near the text colour even when smoothed.
    EXPECT_GT(pixelsNear(shot, RECT{list.left, list.top, list.right, list.top + 24}, kListText), 10);
    // The check box's text in the colour its dialog set.
    EXPECT_GT(pixelsNear(shot, check, kCheckText), 10);
    dlg.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(ThemedAndClassic, ControlColoursOnScreen, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Themed" : "Classic"; });

namespace {

// Counts the prints of its background the engine makes.
class PrintCountingDlg : public ColoursDlg {
public:
    int prints = 0;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        // Counted before the message is passed on, whatever the engine then does with it.
        prints += message == WM_PRINT;
        return ColoursDlg::OnWndMsg(message, wParam, lParam, result);
    }
};

SIZE clientSize(const CWnd& dlg)
{
    RECT client;
    dlg.GetClientRect(&client);
    return SIZE{RectWidth(client), RectHeight(client)};
}

// The dialog with visual styles, shown, its control background printed.
void showThemed(PrintCountingDlg& dlg)
{
    registerTemplate();
    ui::SetVisualStylesAvailable(true);
    CUxTheme::IsThemeEnabled(true);
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(dlg.Create());
    dlg.SetWindowPos(nullptr, 10, 590, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    pump(300);
    // Asking for the brush here makes sure that it has been printed before a caller takes its
    // starting count.
    ASSERT_NE(dlg.GetCtlBackgroundBrush(), nullptr);
}

} // namespace

// The control background is printed when asked for and kept while the size
// and the look stay: controls painting again and a relayout at the same size
// print nothing; a new size or a new look prints it anew, at that size and
// in that look.
TEST(ControlBackgroundBrush, IsPrintedOncePerSizeAndLook)
{
    PrintCountingDlg dlg;
    ASSERT_NO_FATAL_FAILURE(showThemed(dlg));
    // Creating and showing the dialog may print more than once, so the checks below count from
    // this number and not from zero.
    const int printed = dlg.prints;
    EXPECT_GE(printed, 1);

    const SIZE size = clientSize(dlg);
    // A relayout without a change: the message carries the size the client area already has. The
    // invalidation after it makes the window paint again, which must also do with the kept brush.
    dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(size.cx, size.cy));
    dlg.Invalidate(TRUE);
    dlg.UpdateWindow();
    pump(200);
    EXPECT_NE(dlg.GetCtlBackgroundBrush(), nullptr);
    EXPECT_EQ(dlg.prints, printed) << "printed again at the same size and look";

    RECT frame;
    dlg.GetWindowRect(&frame);
    // SWP_NOMOVE makes the two zeros count for nothing, so only the size changes. Exactly one more
    // print is expected, however many controls ask for the brush while they paint at the new size.
    dlg.SetWindowPos(nullptr, 0, 0, RectWidth(frame) + 40, RectHeight(frame) + 30, SWP_NOMOVE | SWP_NOZORDER);
    pump(200);
    BrushInfo info;
    ASSERT_TRUE(GetBrushInfo(dlg.GetCtlBackgroundBrush(), info));
    EXPECT_EQ(dlg.prints, printed + 1);
    EXPECT_EQ(info.width, clientSize(dlg).cx);
    EXPECT_EQ(info.height, clientSize(dlg).cy);

    const COLORREF green = RGB(0x10, 0x80, 0x10);
    dlg.Background().m_info.SetSolidColor(green);
    // Nothing is pumped or resized after the colour change, so this request itself has to notice
    // the new look.
    HBRUSH solid = dlg.GetCtlBackgroundBrush();
    EXPECT_EQ(dlg.prints, printed + 2);
    AttributeDC dc;
    // The window grew by 40 pixels in width, so a point 20 from the right edge lies beyond the old
    // width: the colour has to reach the part that was added.
    EXPECT_TRUE(near(BrushColourAt(solid, dc.GetHDC(), POINT{info.width - 20, 20}), green, 1));
    dlg.DestroyWindow();
}

// A hidden window (a form while another is shown) keeps neither its drawn
// background nor the brush printed from it; shown again, it prints the brush
// anew and looks as it did.
TEST(ControlBackgroundBrush, IsPrintedAgainAfterTheWindowWasHidden)
{
    PrintCountingDlg dlg;
    ASSERT_NO_FATAL_FAILURE(showThemed(dlg));
    const int printed = dlg.prints;

    dlg.ShowWindow(SW_HIDE);
    pump(100);
    // Checked before the window is shown again, or a print made while hidden could pass for the
    // one expected afterwards.
    EXPECT_EQ(dlg.prints, printed) << "a hidden window prints nothing";
    dlg.ShowWindow(SW_SHOW);
    pump(300);
    EXPECT_EQ(dlg.prints, printed + 1) << "the brush was kept while the window was hidden";

    const PrintedBackground background(dlg);
    const RECT label = placeOf(dlg, IDC_LABEL), check = placeOf(dlg, IDC_CHECK);
    // Two points beside the text of controls, which show the brush, and one on the bare dialog,
    // which shows the drawn background. Both have to come back after hiding.
    const POINT beside[] = {{label.right - 4, label.top + 4}, {check.right - 4, check.top + 5}, {4, 4}};
    wxImage shot = ScreenShotOfClient(dlg.m_hWnd, background.Width(), background.Height(),
                                      artifactPath("control-colours-shown-again.png"), [&](const wxImage& s) {
                                          return std::all_of(std::begin(beside), std::end(beside), [&](POINT p) {
                                              return near(pixel(s, p.x, p.y), background.At(p.x, p.y));
                                          });
                                      });
    ASSERT_TRUE(shot.IsOk());
    for (POINT p : beside)
        EXPECT_TRUE(near(pixel(shot, p.x, p.y), background.At(p.x, p.y))) << p.x << "," << p.y;
    dlg.DestroyWindow();
}

namespace {

enum : UINT { IDD_TABS = 9210, IDD_PLAIN_TABS = 9211, IDD_PLAIN = 9212, IDC_TABS = 1201 };

// Each window test keeps to its own part of the screen: tests run side by side.
void registerTabTemplates()
{
    // Both templates have the same layout, so a difference between their tab controls comes from
    // the dialog class and not from the template.
    for (UINT id : {IDD_TABS, IDD_PLAIN_TABS})
        RegisterDialogTemplate(DialogTemplate{id, WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 180, 110, "Pestañas",
                                              {{IDC_TABS, "SysTabControl32", "", 0, 8, 8, 164, 94}}});
    RegisterDialogTemplate(DialogTemplate{IDD_PLAIN, WS_POPUP | WS_CAPTION, 0, 0, 60, 40, "Color", {}});
}

void addTabs(HWND tabs)
{
    for (const char* text : {"General", "Avanzado"}) {
        // Index 9 is past the end for both inserts, so each tab is appended and the order stays as
        // listed.
        TCITEMA item{TCIF_TEXT, 0, 0, text, 0, -1, 0};
        ::SendMessage(tabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
    }
}

class TabsDlg : public CVRXResizeableDialog {
public:
    TabsDlg() : CVRXResizeableDialog(IDD_TABS, nullptr, TRUE)
    {
        Background().m_info.SetGradient(RGB(0x20, 0x60, 0xA0), RGB(0xF0, 0xF0, 0xF0), 0);
    }
    BOOL OnInitDialog() override
    {
        CVRXResizeableDialog::OnInitDialog();
        addTabs(::GetDlgItem(m_hWnd, IDC_TABS));
        return TRUE;
    }
};

} // namespace

TEST(TabControlBackground, TabsOnAResizeableDialogShowItsBackground)
{
    registerTabTemplates();
    // Without visual styles at start-up tab controls keep their look.
    ui::SetVisualStylesAvailable(false);
    CUxTheme::IsThemeEnabled(true);
    // Installed while styles are unavailable, the hook must leave the tab control without a brush.
    // It is installed again below once they are available, and the window that already exists must
    // then get one.
    InstallTabControlBackgroundHook();
    {
        TabsDlg classic;
        ASSERT_TRUE(classic.Create());
        EXPECT_EQ(GetTabBackgroundBrush(::GetDlgItem(classic.m_hWnd, IDC_TABS)), nullptr);
        ui::SetVisualStylesAvailable(true);
        CUxTheme::IsThemeEnabled(true);
        InstallTabControlBackgroundHook();
        // A resizeable window without a background brush of its own: the dialog colour.
        EXPECT_EQ(GetTabBackgroundBrush(::GetDlgItem(classic.m_hWnd, IDC_TABS)),
                  CVRXVisualManager::GetInstance().GetDialogBkBrush());
        classic.DestroyWindow();
    }
    TabsDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetWindowPos(nullptr, 850, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    // A plain CDialog with the same tabs, shown at the same time, proves that the substitution
    // keeps to resizeable dialogs even while the hook is installed.
    CDialog plain(IDD_PLAIN_TABS);
    ASSERT_TRUE(plain.Create());
    addTabs(::GetDlgItem(plain.m_hWnd, IDC_TABS));
    plain.SetWindowPos(nullptr, 10, 880, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    plain.ShowWindow(SW_SHOW);
    pump(300);
    HWND tabs = ::GetDlgItem(dlg.m_hWnd, IDC_TABS);
    EXPECT_EQ(GetTabBackgroundBrush(tabs), dlg.GetCtlBackgroundBrush());
    EXPECT_EQ(GetTabBackgroundBrush(::GetDlgItem(plain.m_hWnd, IDC_TABS)), nullptr); // keeps the theme's look

    const PrintedBackground background(dlg);
    const int W = background.Width(), H = background.Height();
    auto backgroundAt = [&](int x, int y) { return background.At(x, y); };
    const RECT tab = placeOf(dlg, IDC_TABS);
    // Beside the tabs, in the middle of the page and near its far corner.
    const POINT inside[] = {{tab.right - 20, tab.top + 12}, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2},
                            {tab.right - 20, tab.bottom - 20}};
    wxImage shot = ScreenShotOfClient(dlg.m_hWnd, W, H, artifactPath("tab-control.png"), [&](const wxImage& s) {
        return std::all_of(std::begin(inside), std::end(inside),
                           [&](POINT p) { return near(pixel(s, p.x, p.y), backgroundAt(p.x, p.y)); });
    });
    ASSERT_TRUE(shot.IsOk());
    for (POINT p : inside)
        EXPECT_TRUE(near(pixel(shot, p.x, p.y), backgroundAt(p.x, p.y))) << p.x << "," << p.y;
    plain.DestroyWindow();
    dlg.DestroyWindow();
    // The source is not tied to the dialogs destroyed above, so it is taken out here for the tests
    // that follow.
    SetTabBackgroundSource(nullptr);
}

TEST(DialogColours, APlainDialogIsErasedWithTheBrushItAnswers)
{
    registerTabTemplates();
    struct Tinted : CDialog {
        // Made with the object and so before Create, which means it is ready for the first
        // WM_CTLCOLORDLG. It is deleted with the object, after the test has destroyed the window.
        HBRUSH brush = CreateSolidBrush(RGB(0x80, 0x20, 0x60));
        Tinted() : CDialog(IDD_PLAIN) {}
        ~Tinted() override { DeleteObject(brush); }
        BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
        {
            if (message != WM_CTLCOLORDLG)
                return CDialog::OnWndMsg(message, wParam, lParam, result);
            *result = reinterpret_cast<LRESULT>(brush);
            return TRUE;
        }
    } dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetWindowPos(nullptr, 850, 860, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    RECT client;
    dlg.GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(dlg.m_hWnd, RectWidth(client), RectHeight(client), artifactPath("dialog-colour.png"),
                                      [](const wxImage& s) { return pixel(s, 3, 3) == RGB(0x80, 0x20, 0x60); });
    ASSERT_TRUE(shot.IsOk());
    // A solid brush leaves no room for rounding, so the match is exact. Points near two opposite
    // corners show that the erase covers the client area and not just its start.
    EXPECT_EQ(pixel(shot, 3, 3), RGB(0x80, 0x20, 0x60));
    EXPECT_EQ(pixel(shot, RectWidth(client) - 3, RectHeight(client) - 3), RGB(0x80, 0x20, 0x60));
    dlg.DestroyWindow();
}

TEST(TabControlBackground, ABrushThatCannotBePaintedEndsTheSubstitution)
{
    registerTabTemplates();
    // Static, so that the lambda can name it without a capture. Its address gives a handle that is
    // not null and yet belongs to no brush.
    static int notABrush;
    SetTabBackgroundSource([](HWND) { return reinterpret_cast<HBRUSH>(&notABrush); });
    CDialog dlg(IDD_PLAIN_TABS);
    ASSERT_TRUE(dlg.Create());
    dlg.SetWindowPos(nullptr, 430, 880, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HWND tabs = ::GetDlgItem(dlg.m_hWnd, IDC_TABS);
    // Before any painting the source's answer is handed through as it is; the handle is found
    // unusable only when a paint tries it.
    EXPECT_NE(GetTabBackgroundBrush(tabs), nullptr);
    dlg.ShowWindow(SW_SHOW);
    // Waits for up to 200 rounds of pump(50) and stops as soon as the brush is gone, so a quick
    // machine does not pay for the slow one.
    for (int i = 0; i < 200 && GetTabBackgroundBrush(tabs); ++i)
        pump(50); // the first paint tries it (late on a busy machine)
    EXPECT_EQ(GetTabBackgroundBrush(tabs), nullptr);
    EXPECT_FALSE(WxWidgetOf(tabs)->UseBackgroundColour()); // the toolkit's look stays
    dlg.DestroyWindow();
}
