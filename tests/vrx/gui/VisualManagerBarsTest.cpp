// The visual manager's colours on the bars the window layer draws: tool
// bars, popup menus and the column headers of report lists.
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SysColors.h"
#include "vrx/VRXVisualManager.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr UINT IDD_HEADER_LIST = 9260;
constexpr int IDC_REPORT = 1201;


// COLORREF keeps red in the low byte, so the literals in these tests read blue, green, red:
// 0x2040C0 is red 0xC0, green 0x40, blue 0x20.
COLORREF pixel(const wxImage& image, int x, int y)
{
    return RGB(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Each channel must be within the tolerance by itself, limit included: 0xDCDCDC is near 0xD6D6D6
// (6 apart) but not 0xD5D5D5.
bool near(COLORREF a, COLORREF b, int tolerance = 6)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// Pixels of a painted bar, row after row from the top, with red in bits 16 to 23. at() does not
// check its coordinates.
struct Filled {
    std::vector<std::uint32_t> pixels;
    int width;
    COLORREF at(int x, int y) const
    {
        // In a bar 24 wide, (23, 119) is index 119 * 24 + 23 = 2879, the last of 2880. A stored
        // 0xC04020 comes back as COLORREF 0x2040C0.
        std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

Filled fillBar(int width, int height)
{
    MemoryDC memory(width, height);
    CVRXVisualManager::GetInstance().OnFillBarBackground(memory.GetHDC(), RECT{0, 0, width, height});
    // ReadPixels gets only a pointer, so the vector must already hold width * height pixels.
    Filled out{std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height), width};
    memory.ReadPixels(out.pixels.data());
    return out;
}

// Restores the visual manager's bar settings a test changes.
struct BarSettings : ::testing::Test {
    // The visual manager is one instance shared by all tests, so a colour left set would change
    // the next test. TearDown also runs after a failed ASSERT.
    void TearDown() override
    {
        CVRXVisualManager& look = CVRXVisualManager::GetInstance();
        look.m_toolbar1 = look.m_toolbar2 = look.m_toolbarSecond1 = look.m_toolbarSecond2 = CVRXVisualManager::NotSet;
        look.m_popupBar1 = look.m_popupBar2 = look.m_headerColor = CVRXVisualManager::NotSet;
    }
};

} // namespace

TEST_F(BarSettings, ABarInARowTakesTheFirstPairATallBarTheSecondPairReversed)
{
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    look.m_toolbar1 = 0xDCDCDC;
    look.m_toolbar2 = 0xFFFFFF;
    Filled tall = fillBar(24, 120);
    // Only the first pair is set here, and the tall bar must not borrow it.
    EXPECT_EQ(tall.at(0, 0), GetSysColor(COLOR_BTNFACE)) << "a second pair not set keeps the face colour";
    EXPECT_EQ(tall.at(23, 119), GetSysColor(COLOR_BTNFACE));

    look.m_toolbarSecond1 = 0x2040C0;
    look.m_toolbarSecond2 = 0xC04020;
    tall = fillBar(24, 120);
    // The second colour of the pair stands on the left and the first on the right. Red and blue
    // change by 160 over 24 columns, almost 7 a column, so the tolerance of 16 allows about two
    // columns.
    EXPECT_TRUE(near(tall.at(0, 60), 0xC04020, 16)) << std::hex << tall.at(0, 60);
    EXPECT_TRUE(near(tall.at(23, 60), 0x2040C0, 16)) << std::hex << tall.at(23, 60);
    EXPECT_EQ(tall.at(0, 0), tall.at(0, 119)) << "the gradient runs across";

    // The wide bar uses the first pair in its given order, from top to bottom. Its 35 steps over
    // 26 rows fit the default tolerance.
    Filled wide = fillBar(200, 26);
    EXPECT_TRUE(near(wide.at(100, 0), 0xDCDCDC)) << std::hex << wide.at(100, 0);
    EXPECT_TRUE(near(wide.at(100, 25), 0xFFFFFF)) << std::hex << wide.at(100, 25);
}

namespace {

// Each dialog test calls this itself before it creates the dialog, so each can run alone.
void registerListTemplate()
{
    RegisterDialogTemplate(DialogTemplate{IDD_HEADER_LIST, WS_POPUP | WS_CAPTION, 0, 0, 220, 110, "Emisoras",
                                          {{IDC_REPORT, "SysListView32", "", LVS_REPORT, 6, 6, 208, 98}}});
}

// The header's place in the dialog's client area, from the toolkit.
wxRect headerPlace(CDialog& dlg)
{
    auto* list = static_cast<wxListCtrl*>(WxWidgetOf(::GetDlgItem(dlg.m_hWnd, IDC_REPORT)));
    // wxWidgets defines the header's class only in a private header. The compiler therefore
    // doesn't know it as a wxWindow, and static_cast would not compile.
    auto* header = reinterpret_cast<wxWindow*>(list->m_headerWin);
    wxRect r = header->GetScreenRect();
    // The position moves from screen to client coordinates, those of the client shot; the size
    // stays.
    r.SetPosition(WxWidgetOf(dlg.m_hWnd)->ScreenToClient(r.GetPosition()));
    return r;
}

} // namespace

TEST_F(BarSettings, ReportListHeadersShowTheHeaderColourWithARaisedBorder)
{
    registerListTemplate();
    // One round with a colour set and one without, to show that the unset value leaves the
    // toolkit's header alone.
    for (COLORREF setting : {COLORREF(0xC1C1C1), CVRXVisualManager::NotSet}) {
        SCOPED_TRACE(::testing::Message() << "header colour " << std::hex << setting);
        CVRXVisualManager::GetInstance().m_headerColor = setting;
        CDialog dlg(IDD_HEADER_LIST);
        ASSERT_TRUE(dlg.Create());
        HWND list = ::GetDlgItem(dlg.m_hWnd, IDC_REPORT);
        const char* titles[] = {"Emisora", "Género"};
        for (int i = 0; i < 2; ++i) {
            // Two columns of 120 pixels: the first covers x 0 to 119 of the header and the second
            // 120 to 239. The sample points below follow from this.
            LVCOLUMNA column{LVCF_TEXT | LVCF_WIDTH, 0, 120, titles[i], 0, i};
            ::SendMessage(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
        }
        dlg.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dlg.ShowWindow(SW_SHOW);
        wxUIActionSimulator().MouseMove(wxPoint(1000, 900)); // no column is hot
        pump(300);
        wxRect h = headerPlace(dlg);
        RECT client;
        dlg.GetClientRect(&client);
        const char* name = setting == CVRXVisualManager::NotSet ? "header-toolkit.png" : "header-colour.png";
        const int inside = h.y + h.height / 2;
        // The condition turns down a shot whose header pixel is still near black. The sample at x
        // 100 lies beyond the short title, on plain background.
        wxImage shot = ScreenShotOfClient(dlg.m_hWnd, RectWidth(client), RectHeight(client), artifactPath(name),
                                          [&](const wxImage& s) { return !near(pixel(s, h.x + 100, inside), 0); });
        ASSERT_TRUE(shot.IsOk());
        if (setting == CVRXVisualManager::NotSet) {
            EXPECT_FALSE(near(pixel(shot, h.x + 100, inside), 0xC1C1C1)) << "the toolkit's header";
        } else {
            EXPECT_EQ(pixel(shot, h.x + 100, inside), 0xC1C1C1u);
            EXPECT_EQ(pixel(shot, h.x + 2, h.y), GetSysColor(COLOR_BTNHIGHLIGHT)) << "raised: light top";
            // 119 is the last pixel column of the first header cell.
            EXPECT_EQ(pixel(shot, h.x + 119, inside), GetSysColor(COLOR_BTNSHADOW)) << "dark right edge of the first column";
            EXPECT_EQ(pixel(shot, h.x + 60, h.y + h.height - 1), GetSysColor(COLOR_BTNSHADOW)) << "dark bottom";
            EXPECT_EQ(pixel(shot, h.x + 238, inside), 0xC1C1C1u) << "the second column";
        }
        dlg.DestroyWindow();
    }
}

namespace {

// Takes a shot of the screen under an open popup menu, then closes it.
class MenuShot : public wxTimer {
public:
    // TrackPopupMenu returns only once the menu has closed, so the shot has to come from a timer
    // that fires while it waits. Construction starts the 600 ms, so the object must be made just
    // before the menu opens.
    explicit MenuShot(wxRect area) : m_area(area) { StartOnce(600); }
    void Notify() override
    {
        std::string path = artifactPath("popup-menu-colours.png");
        // ImageMagick's import takes the crop as width x height + x + y: an area of 260 by 200 at
        // (60, 80) gives "260x200+60+80". +repage drops the offset from the saved image.
        std::string command = "import -window root -crop " + std::to_string(m_area.width) + "x" +
                              std::to_string(m_area.height) + "+" + std::to_string(m_area.x) + "+" +
                              std::to_string(m_area.y) + " +repage '" + path + "'";
        // If the command fails, shot stays invalid and the test stops at its IsOk check.
        if (std::system(command.c_str()) == 0)
            shot.LoadFile(path, wxBITMAP_TYPE_PNG);
        // Sent whether or not the shot worked, because otherwise the menu would stay open and the
        // test would hang.
        wxUIActionSimulator().Char(WXK_ESCAPE);
    }
    wxImage shot;

private:
    wxRect m_area;
};

struct Rows {
    int first, last;
};

// The first and last rows of the shot with a pixel near the colour; -1 for
// none.
Rows rowsNear(const wxImage& shot, COLORREF colour)
{
    // One matching pixel is enough for a row, and rows between the two results need not match:
    // hits in rows 3, 4 and 9 give {3, 9}.
    int first = -1, last = -1;
    for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x)
            if (near(pixel(shot, x, y), colour, 10)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

} // namespace

TEST_F(BarSettings, PopupMenusTakeThePopupPairFromTopToBottom)
{
    registerListTemplate();
    CVRXVisualManager& look = CVRXVisualManager::GetInstance();
    // The two colours differ by 191 in red and in blue, so no pixel can be near both at the
    // tolerance of 10.
    look.m_popupBar1 = 0x40C0FF;
    look.m_popupBar2 = 0xFF8040;
    CDialog dlg(IDD_HEADER_LIST);
    ASSERT_TRUE(dlg.Create());
    dlg.SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    dlg.ShowWindow(SW_SHOW);
    pump(200);
    CPopupMenu menu;
    for (UINT id : {101u, 102u, 103u, 104u})
        menu.AppendMenu(MF_STRING, id, "Reproducir emisora");
    wxPoint at = WxWidgetOf(dlg.m_hWnd)->ClientToScreen(wxPoint(20, 20));
    wxUIActionSimulator().MouseMove(wxPoint(1000, 900)); // no item is hot
    MenuShot shooter(wxRect(at.x, at.y, 260, 200));
    // With TPM_RETURNCMD the result is the chosen id, or 0 when the menu is dismissed, as Escape
    // does here.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, dlg.m_hWnd), 0u);
    ASSERT_TRUE(shooter.shot.IsOk());
    auto top = rowsNear(shooter.shot, 0x40C0FF), bottom = rowsNear(shooter.shot, 0xFF8040);
    ASSERT_GE(top.first, 0) << "the first colour shows";
    ASSERT_GE(bottom.first, 0) << "the second colour shows";
    // The lowest row of the first colour must lie above the highest row of the second, which fixes
    // the direction as well as the presence of both.
    EXPECT_LT(top.last, bottom.first) << "the first colour above the second";
    dlg.DestroyWindow();
}
