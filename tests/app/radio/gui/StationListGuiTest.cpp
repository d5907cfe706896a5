// The station list under real clicks and drags: several rows selected with
// Ctrl and Shift, the selected rows' colours on the screen, and playlists
// dropped from another window imported in drop order.
#include "app/radio/RadioTestEnv.h"
#include "app/radio/StationList.h"
#include "app/radio/StationListCtrl.h"
#include "vrx/controls/VRXFileDragSource.h"
#include "platform/ui/WindowDC.h"
#include "vrx/controls/XListText.h"
#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cstdlib>

namespace {

class Host : public CWnd {
public:
    Host() { CreateEx(0, "StationListHost", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 600, 260}, nullptr, 0); }
};

// Starts a drag of its paths when the pointer moves with the button held.
class DragSource : public CWnd {
public:
    DragSource() { CreateEx(0, "PlaylistSource", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 160, 120}, nullptr, 0); }
    // The press is only noted. The first move after it starts the drag, and ended turns true once
    // DragFiles has returned, which is what the drop test waits for.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_LBUTTONDOWN)
            m_pressed = true;
        if (message == WM_MOUSEMOVE && m_pressed) {
            // Cleared before the drag starts, so a move that arrives while DragFiles is still
            // running cannot start a second one.
            m_pressed = false;
            m_drag.DragFiles(paths, this, nullptr, DROPEFFECT_COPY | DROPEFFECT_MOVE);
            ended = true;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    std::vector<std::string> paths;
    bool ended = false;

private:
    CVRXFileDragSource m_drag;
    bool m_pressed = false;
};

POINT ScreenPointOf(const CWnd& window, int x, int y)
{
    POINT p{x, y};
    window.ClientToScreen(&p);
    return p;
}

class StationListGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStationListResources();
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{10, 10, 590, 250}, &host, IDC_STATION_LIST));
        list.LoadStations(env.File("Station.pls"), 0);
        // The tests count on these being rows 0 to 3, with the loaded playlist adding none: the
        // drop test expects 4 + 3 = 7 rows.
        for (int i = 0; i < 4; ++i) {
            StationValues values;
            values.url = "http://list.example/" + std::to_string(i);
            values.title = "Radio " + std::to_string(i);
            list.GetStationList().AddStation(values, false, false);
        }
        list.Filter(0);
        list.AcceptDroppedFiles();
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(list.m_hWnd)->IsShownOnScreen(); }));
        // Placed once mapped: without a window manager an earlier place is lost.
        host.SetWindowPos(nullptr, 420, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        pump(200);
    }
    void TearDown() override
    {
        // Nothing stays pressed for the next test.
        std::system("xdotool keyup ctrl keyup shift mouseup 1 2>/dev/null");
        pump(50);
    }
    // Clicks ten pixels into the title cell, at half its height, with the modifier held down
    // around the click. A modifier of 0 touches no key. The pump lets the selection settle before
    // the caller reads it.
    void ClickRow(int row, int modifier = 0)
    {
        RECT r = list.GetCellRect(row, 1);
        wxUIActionSimulator sim;
        if (modifier)
            sim.KeyDown(modifier);
        clickOn(list.m_hWnd, r.left + 10, (r.top + r.bottom) / 2);
        if (modifier)
            sim.KeyUp(modifier);
        pump(60);
    }

    // Members are destroyed in reverse, so the list goes before its host and both go before the
    // environment.
    RadioTestEnv env;
    Host host;
    CStationListCtrl list;
};

} // namespace

TEST_F(StationListGui, CtrlAndShiftSelectSeveralRowsDrawnDarkGreyOnTheBand)
{
    ClickRow(0);
    ClickRow(2, WXK_CONTROL);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 2}));
    ClickRow(0, WXK_CONTROL);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{2})) << "Ctrl+click takes a selected row out";
    ClickRow(1);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1}));
    ClickRow(3, WXK_SHIFT);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 2, 3})) << "from the row clicked last without Shift";
    ClickRow(3, WXK_CONTROL);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 2}));
    wxUIActionSimulator sim;
    // A plain click drops the other rows and makes row 0 the start of the range, which Shift+Down
    // then extends to row 1.
    ClickRow(0);
    sim.KeyDown(WXK_SHIFT);
    pump(30);
    sim.Char(WXK_DOWN);
    pump(80);
    sim.KeyUp(WXK_SHIFT);
    pump(30);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 1})) << "Shift+Down takes the next row in";
    ClickRow(2, WXK_CONTROL);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{0, 1, 2}));
    ClickRow(0, WXK_CONTROL);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{1, 2}));
    // The last click fell on row 0 and took it out, so the station given must come from a row
    // still selected, here the first of them.
    EXPECT_EQ(list.GetStation()->title, "Radio 1");
    EXPECT_EQ(list.GetSelectedStations().size(), 2u);

    RECT client;
    list.GetClientRect(&client);
    // Both rows are even, so a difference in their colour comes from the selection and not from
    // striping.
    const RECT name = list.GetCellRect(2, 1), even = list.GetCellRect(0, 1);
    // The condition accepts a shot only when the red at the sampled point is 0xCD, so one taken
    // before the repaint does not pass for the result.
    wxImage shot = ScreenShotOfClient(list.m_hWnd, client.right, client.bottom, artifactPath("station-list.png"),
                                      [&](const wxImage& image) {
                                          return image.IsOk() && image.GetRed(name.right - 4, name.top + 3) == 0xCD;
                                      });
    ASSERT_TRUE(shot.IsOk());
    auto rgb = [&](int x, int y) {
        return std::tuple{int(shot.GetRed(x, y)), int(shot.GetGreen(x, y)), int(shot.GetBlue(x, y))};
    };
    EXPECT_EQ(rgb(name.right - 4, name.top + 3), std::tuple(0xCD, 0xCD, 0xCD)) << "the selected row's band";
    EXPECT_EQ(rgb(even.right - 4, even.top + 3), std::tuple(0xE8, 0xE6, 0xD8)) << "an even row not selected";
    // Smoothed glyph edges mix with the band, so only the darkest pixel of the cell stands for the
    // text colour. The tolerance takes 22 to 42, which the band's 205 and pure black's 0 both
    // miss.
    int darkest = 255;
    for (int x = name.left; x < name.right; ++x)
        for (int y = name.top; y < name.bottom; ++y)
            darkest = std::min(darkest, int(shot.GetGreen(x, y)));
    EXPECT_NEAR(darkest, 0x20, 10) << "the selected row's text is dark grey";
}

TEST_F(StationListGui, DroppedPlaylistsAreImportedInDropOrder)
{
    WriteWholeFile(env.File("first.pls"), "[playlist]\nnumberofentries=1\nFile1=http://drop.example/pls\n"
                                          "Title1=Dropped Pls\n");
    WriteWholeFile(env.File("second.m3u"), "http://drop.example/m3u-a\nhttp://drop.example/m3u-b\n");
    DragSource source;
    source.paths = {env.File("first.pls"), env.File("second.m3u")};
    ASSERT_TRUE(waitFor([&] { return WxWidgetOf(source.m_hWnd)->IsShownOnScreen(); }));
    // The source now covers x from 40 to 200 and the list's host begins at 420, so neither window
    // hides the other from the pointer.
    source.SetWindowPos(nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump(200);

    const POINT from = ScreenPointOf(source, 80, 60), to = ScreenPointOf(list, 300, 200);
    std::string steps = "mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " sleep 0.2 mousedown 1";
    // Eight equal steps, multiplied before dividing so that the last one lands exactly on the
    // target. A distance of 610 gives 76, 152 and so on up to 610.
    for (int i = 1; i <= 8; ++i)
        steps += " sleep 0.08 mousemove " + std::to_string(from.x + (to.x - from.x) * i / 8) + " " +
                 std::to_string(from.y + (to.y - from.y) * i / 8);
    // One more small move over the list, after a pause, gives it a drag position at the drop place
    // before the button is released.
    steps += " sleep 0.3 mousemove " + std::to_string(to.x + 3) + " " + std::to_string(to.y + 3) + " sleep 0.3 mouseup 1";
    // The trailing & lets the shell return at once. This thread has to handle the mouse messages
    // and run the drag while xdotool is still sending, so waiting for it here would leave the
    // windows without events.
    ASSERT_EQ(0, std::system(("xdotool " + steps + " &").c_str()));
    ASSERT_TRUE(waitFor([&] { return source.ended && list.GetItemCount() == 7; }, 10000)) << list.GetItemCount();
    EXPECT_EQ(list.GetItemText(4, 1), "Dropped Pls");
    EXPECT_EQ(list.GetItemText(5, 2), "http://drop.example/m3u-a");
    EXPECT_EQ(list.GetStation()->url, "http://drop.example/m3u-b") << "the last file's last station is selected";
    EXPECT_TRUE(list.GetStationList().IsModified());
}

TEST_F(StationListGui, AVeryLongUrlIsDrawnCutWithAnEllipsis)
{
    StationValues values;
    values.url = "http://long.example/" + std::string(100000, 'a');
    values.title = "Long";
    list.GetStationList().AddStation(values, false, false);
    list.Filter(0);
    // Painting the row must come back: the cut is found in a few measurements.
    list.UpdateWindow();
    pump(100);
    RECT client;
    list.GetClientRect(&client);
    const RECT url = list.GetCellRect(4, 2);
    wxImage shot = ScreenShotOfClient(list.m_hWnd, client.right, client.bottom, artifactPath("station-list-long-url.png"),
                                      [](const wxImage& image) { return image.IsOk(); });
    ASSERT_TRUE(shot.IsOk());
    // Counts pixels with a green below 0x80, which the light row background never reaches. A cell
    // left empty would give 0.
    int inked = 0;
    for (int x = url.left; x < url.right; ++x)
        for (int y = url.top; y < url.bottom; ++y)
            inked += shot.GetGreen(x, y) < 0x80 ? 1 : 0;
    EXPECT_GT(inked, 20) << "the start of the address is shown";
}

TEST_F(StationListGui, EveryColumnHeadingShowsWhole)
{
    const char* headings[] = {"Estado", "Nombre", "URL", "Genero", "Bit rate", "Tipo"};
    // Fitted as the painting fits it, on the window's own surface, 6 pixels
    // in from either edge of its column.
    HDC hdc = ::GetDC(list.m_hWnd);
    {
        // The inner block ends this object before ReleaseDC gives back the context it measures
        // with.
        CXListText text(list.m_hWnd, hdc);
        for (int c = 0; c < 6; ++c) {
            RECT label = list.GetHeaderRect(c);
            InflateRect(&label, -6, 0);
            // FitTextWithEllipsis changes this string in place when it is too wide, so an
            // unchanged string means that the heading fits.
            std::string shown = headings[c];
            FitTextWithEllipsis(label, text.Measure(), shown);
            EXPECT_EQ(shown, headings[c]);
        }
    }
    ::ReleaseDC(list.m_hWnd, hdc);
}
