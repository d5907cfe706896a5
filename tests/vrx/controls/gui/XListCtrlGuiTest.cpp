/*
 * Drives a real list control with simulated mouse and keyboard input and checks what it then
 * holds, shows and reports. The fixture builds a form with a list of three rows and three columns,
 * waits until it is on the screen and raises it, because the clicks go to screen positions. The
 * tests find their targets through the control's own rectangles, turn them into screen points,
 * act, and pump events so that the control can answer. Results are read from the getters of the
 * list and its popup, from the messages the form has recorded, and from pixels of screenshots.
 */
#include "vrx/controls/XComboList.h"
#include "vrx/controls/XListCtrl.h"
#include "vrx/controls/XListText.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/SysColors.h"
#include "vrx/gui/ScreenShots.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <vector>

namespace {

// The list with its cell records at hand: the progress fields have no
// setter of their own.
struct TestList : CXListCtrl {
    using CXListCtrl::Cell;
};

// A form holding the list: keeps the list's messages in order.
class Form : public CWnd {
public:
    // The three list messages end here: each is stored with wParam as the row and lParam as the
    // column, and TRUE marks it as handled. Other messages must still reach CWnd, or the form
    // would not work as a window.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_XLISTCTRL_CHECKBOX_CLICKED || message == WM_XLISTCTRL_COMBO_SELECTION ||
            message == WM_XLISTCTRL_END_LABEL_EDIT) {
            sent.push_back({message, static_cast<int>(wParam), static_cast<int>(lParam)});
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    struct Sent {
        UINT message;
        int row, column;
    };
    std::vector<Sent> sent;
};

class XListCtrlGui : public ::testing::Test {
protected:
    // An ASSERT that fails here skips the test body, but gtest still calls TearDown, which
    // therefore has to cope with a form that was never created.
    void SetUp() override
    {
        ASSERT_TRUE(form.CreateEx(0, "XListForm", "Pistas", WS_POPUP | WS_CAPTION, RECT{0, 0, 440, 240}, nullptr, 0));
        // A second child keeps the toolkit from stretching the list over the form.
        ASSERT_TRUE(caption.Create("Static", "Pistas del disco", WS_CHILD | WS_VISIBLE, RECT{10, 4, 300, 20}, &form, 1000));
        ASSERT_TRUE(list.Create(WS_VISIBLE, RECT{10, 24, 430, 234}, &form, 1001));
        list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        list.EnableToolTips(true);
        list.InsertColumn(0, "Título", HDF_LEFT, 180);
        list.InsertColumn(1, "Copiar", HDF_CENTER, 90);
        list.InsertColumn(2, "Calidad", HDF_LEFT, 140);
        const char* titles[] = {"Amanecer", "Balada del mar", "/home/ana/Música/Colección completa/Canción.mp3"};
        for (int i = 0; i < 3; ++i) {
            list.InsertRow(i, titles[i]);
            list.SetCellCheck(i, 1, i == 1 ? 0 : 1);
            list.SetCellDropList(i, 2, TRUE, &qualities, 4, 0);
            list.SetCellEditable(i, 0, TRUE, FALSE);
        }
        list.SetCellPathEllipsis(2, 0, TRUE);
        list.SetHeaderCheck(1, 1);
        list.SetCellToolTip(0, 2, "Calidad de codificación");
        form.ShowWindow(SW_SHOW);
        list.ShowWindow(SW_SHOW);
        ASSERT_TRUE(waitFor([&] { return WxWidgetOf(list.m_hWnd) && WxWidgetOf(list.m_hWnd)->IsShownOnScreen(); }));
        // Placed once mapped: without a window manager the toolkit keeps a
        // position given before.
        form.MoveWindow(60, 60, 440, 240);
        // The simulator clicks whatever window lies at a screen point, so the form has to be on
        // top before the first click.
        WxWidgetOf(form.m_hWnd)->Raise();
        pump(300);
    }
    void TearDown() override
    {
        if (form.IsWindow())
            form.DestroyWindow();
        pump(50);
    }
    // r is in the list's client coordinates and dx, dy count from its left top corner. Its right
    // and bottom are not used, so callers with a plain point pass zeros there.
    wxPoint ScreenPoint(const RECT& r, int dx, int dy) const
    {
        POINT p{r.left + dx, r.top + dy};
        list.ClientToScreen(&p);
        return wxPoint(p.x, p.y);
    }
    // The simulator clicks where the pointer stands, so the move comes first, and the pause lets
    // the control see the pointer arrive before the button goes down.
    void ClickAt(wxPoint p)
    {
        sim.MouseMove(p);
        pump(60);
        sim.MouseClick();
        pump(120);
    }
    // The rectangle is asked for at each click, so it follows the current scroll position and
    // column widths; the cell must be in view.
    void ClickCell(int row, int column, int dx = 8)
    {
        RECT r = list.GetCellRect(row, column);
        wxPoint p = ScreenPoint(r, dx, RectHeight(r) / 2);
        ClickAt(p);
    }
    // Aims at a square button at the right end of the cell, as wide as the row is high. For a cell
    // 140 wide and 20 high the point is 130 from the left and 10 from the top.
    void ClickDropButton(int row)
    {
        RECT r = list.GetCellRect(row, 2);
        ClickAt(ScreenPoint(r, RectWidth(r) - RectHeight(r) / 2, RectHeight(r) / 2));
    }
    bool ComboOpen() const { return list.GetComboList() && list.GetComboList()->IsWindowVisible(); }
    void Key(int key)
    {
        sim.Char(key);
        pump(150);
    }
    size_t Count(UINT message) const
    {
        size_t n = 0;
        for (const Form::Sent& s : form.sent)
            n += s.message == message;
        return n;
    }

    // SetUp hands the address of this vector to the list. Members are destroyed in reverse order,
    // so being declared before list it outlives it.
    std::vector<std::string> qualities{"Alta", "Baja", "Media", "Máxima, sin pérdidas y con etiquetas completas"};
    Form form;
    CWnd caption;
    // Forty rows and a fourth column: longer and wider than the window.
    void MakeLong()
    {
        list.InsertColumn(3, "Comentario", HDF_LEFT, 200);
        for (int i = 0; i < 40; ++i) {
            // Rows 0 to 2 come from SetUp, so 37 are added here. The four columns add up to 180 +
            // 90 + 140 + 200 = 610, against a list 420 wide.
            if (i >= 3) {
                list.InsertRow(i, "Pista " + std::to_string(i + 1));
                list.SetCellCheck(i, 1, i % 2);
            }
            list.SetCellText(i, 3, "Comentario de la pista " + std::to_string(i + 1));
        }
        pump(100);
    }
    // Presses at one point of the list, moves to the other in steps and
    // lets go there.
    void Drag(POINT from, POINT to)
    {
        sim.MouseMove(ScreenPoint(RECT{from.x, from.y, 0, 0}, 0, 0));
        pump(60);
        sim.MouseDown();
        pump(60);
        // Step 5 lands exactly on the end point. A drag of 60 moves 12 at a time, so the control
        // sees a run of moves with the button held and not one jump.
        for (int step = 1; step <= 5; ++step) {
            sim.MouseMove(ScreenPoint(RECT{from.x + (to.x - from.x) * step / 5, from.y + (to.y - from.y) * step / 5, 0, 0},
                                      0, 0));
            pump(40);
        }
        sim.MouseUp();
        pump(120);
    }
    static POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    // The list's client point in the form's screenshot.
    POINT InShot(POINT p) const
    {
        // Both points go through screen coordinates, and their difference is the place within the
        // form's client area. With the list at 10, 24 in the form, its point 5, 5 becomes 15, 29.
        POINT origin{0, 0};
        list.ClientToScreen(&p);
        form.ClientToScreen(&origin);
        return POINT{p.x - origin.x, p.y - origin.y};
    }
    static COLORREF PixelOf(const wxImage& shot, POINT p)
    {
        return RGB(shot.GetRed(p.x, p.y), shot.GetGreen(p.x, p.y), shot.GetBlue(p.x, p.y));
    }

    TestList list;
    wxUIActionSimulator sim;
};

} // namespace

TEST_F(XListCtrlGui, CheckCellsTellTheForm)
{
    ClickCell(1, 1, 30);
    ASSERT_TRUE(waitFor([&] { return Count(WM_XLISTCTRL_CHECKBOX_CLICKED) == 1; }));
    EXPECT_EQ(form.sent.back().row, 1);
    EXPECT_EQ(form.sent.back().column, 1);
    EXPECT_EQ(list.GetCellCheck(1, 1), 1);
    // The rows began as 1, 0, 1 and the click turned the middle one to 1. With all three checked,
    // the header has to go from the 1 set in SetUp to 2 by itself.
    EXPECT_EQ(list.GetHeaderCheck(1), 2);
}

TEST_F(XListCtrlGui, DropListShowsArrowsRestoresOnEscapeAndAcceptsOnEnter)
{
    ClickDropButton(0);
    ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
    Key(WXK_DOWN);
    // Each arrow key writes its entry into the cell while the popup is still open. The form is
    // told nothing of it, as the count of 0 after Escape checks.
    EXPECT_TRUE(waitFor([&] { return list.GetItemText(0, 2) == "Baja"; }));
    Key(WXK_DOWN);
    EXPECT_TRUE(waitFor([&] { return list.GetItemText(0, 2) == "Media"; }));
    Key('z');
    EXPECT_EQ(list.GetComboList()->GetCurSel(), 2) << "no entry begins with z";
    Key(WXK_ESCAPE);
    ASSERT_TRUE(waitFor([&] { return !list.GetComboList(); }));
    EXPECT_EQ(list.GetItemText(0, 2), "Alta");
    EXPECT_EQ(Count(WM_XLISTCTRL_COMBO_SELECTION), 0u);

    ClickDropButton(0);
    ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
    // The cell holds Alta again, so this starts from the first entry. A lower-case letter finds
    // Baja, so the search ignores case; Enter then sends the one message.
    Key('b');
    EXPECT_TRUE(waitFor([&] { return list.GetItemText(0, 2) == "Baja"; }));
    Key(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] { return Count(WM_XLISTCTRL_COMBO_SELECTION) == 1; }));
    EXPECT_EQ(form.sent.back().row, 0);
    EXPECT_EQ(form.sent.back().column, 2);
    EXPECT_EQ(list.GetItemText(0, 2), "Baja");
    EXPECT_TRUE(waitFor([&] { return !list.GetComboList(); }));
}

// Two entries in five rows: a click on the empty rows below them, or a
// press on an entry let go there, closes the list and takes its entry.
TEST_F(XListCtrlGui, DropListClosesOnAPressOrReleaseOffItsEntries)
{
    std::vector<std::string> two{"Alta", "Baja"};
    struct Case {
        const char* name;
        int pressRow; // -1: on the empty rows
        const char* taken;
    };
    for (const Case& c : {Case{"click on the empty rows", -1, "Alta"}, Case{"pressed on Baja", 1, "Baja"}}) {
        SCOPED_TRACE(c.name);
        list.SetCellDropList(1, 2, TRUE, &two, 5, 0);
        ClickDropButton(1);
        ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
        CXComboList* combo = list.GetComboList();
        wxWindow* popup = WxWidgetOf(combo->m_hWnd);
        const int rowHeight = combo->GetItemHeight();
        // Three and a half rows down, while the entries fill rows 0 and 1. With rows 20 high that
        // is y = 70, and the last entry ends at 40.
        const wxPoint empty = popup->ClientToScreen(wxPoint(30, rowHeight * 7 / 2));
        sim.MouseMove(c.pressRow < 0 ? empty : popup->ClientToScreen(wxPoint(30, rowHeight * c.pressRow + rowHeight / 2)));
        pump(100);
        sim.MouseDown();
        pump(60);
        // The button is let go at the same empty point in both cases, so in the second one Baja
        // comes from the press and not from the place of the release.
        sim.MouseMove(empty);
        pump(60);
        sim.MouseUp();
        EXPECT_TRUE(waitFor([&] { return !list.GetComboList(); })) << "the list stays open";
        EXPECT_EQ(list.GetItemText(1, 2), c.taken);
    }
}

TEST_F(XListCtrlGui, SecondClickEditsTheCell)
{
    ClickCell(0, 0);
    EXPECT_FALSE(list.GetEdit().IsWindow()) << "a first click only chooses the cell";
    pump(700); // not a double click
    ClickCell(0, 0);
    ASSERT_TRUE(waitFor([&] { return list.GetEdit().IsWindow(); }));
    // The caret goes to the end first, so the letter is appended whatever the editor had selected
    // on opening: Amanecer becomes Amanecers.
    Key(WXK_END);
    Key('s');
    Key(WXK_RETURN);
    ASSERT_TRUE(waitFor([&] { return Count(WM_XLISTCTRL_END_LABEL_EDIT) == 1; }));
    EXPECT_EQ(list.GetItemText(0, 0), "Amanecers");
    EXPECT_FALSE(list.GetEdit().IsWindow());
}

TEST_F(XListCtrlGui, PopupScrollBarFollowsItsSize)
{
    ClickDropButton(1);
    ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
    CXComboList* combo = list.GetComboList();
    EXPECT_FALSE(combo->IsScrollBarShown()) << "four entries in four rows";
    RECT r;
    combo->GetWindowRect(&r);
    // Two rows for four entries, so the bar has to appear and be usable. r keeps the old place and
    // restores the full height below.
    combo->MoveWindow(r.left, r.top, RectWidth(r), combo->GetItemHeight() * 2);
    EXPECT_TRUE(waitFor([&] { return combo->IsScrollBarShown(); }));
    EXPECT_TRUE(combo->IsScrollBarEnabled());

    // The long entry shows whole as a tooltip when the mouse rests on it.
    combo->MoveWindow(r.left, r.top, RectWidth(r), RectHeight(r));
    pump(200);
    // Entry 3 begins three row heights down, and 4 more pixels land just inside it. This holds
    // only with all four rows in view again and entry 0 at the top.
    wxPoint entry = WxWidgetOf(combo->m_hWnd)->ClientToScreen(wxPoint(20, combo->GetItemHeight() * 3 + 4));
    sim.MouseMove(entry);
    EXPECT_TRUE(waitFor([&] { return combo->GetToolTipText() == qualities[3]; }));
    EXPECT_EQ(combo->GetCurSel(), 3);
    Key(WXK_ESCAPE);
    ASSERT_TRUE(waitFor([&] { return !list.GetComboList(); }));

    std::vector<std::string> one{"Única"};
    list.SetCellDropList(1, 2, TRUE, &one, 0, 0);
    ClickDropButton(1);
    ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
    EXPECT_FALSE(list.GetComboList()->IsScrollBarEnabled());
    Key(WXK_ESCAPE);
}

// Real drags on the popup: its bottom edge up to three rows brings the
// scroll bar, whose thumb then scrolls the entries; its right edge widens it.
TEST_F(XListCtrlGui, PopupSizesByItsEdgesAndScrollsByItsThumb)
{
    ClickDropButton(1);
    ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
    CXComboList* combo = list.GetComboList();
    wxWindow* popup = WxWidgetOf(combo->m_hWnd);
    auto drag = [&](wxPoint from, wxPoint to) {
        sim.MouseMove(popup->ClientToScreen(from));
        pump(100);
        sim.MouseDown();
        pump(60);
        for (int step = 1; step <= 4; ++step) {
            // Each point is worked out from the start and not from the last point, so rounding
            // does not add up and step 4 lands on the end. The popup's origin is read anew each
            // time.
            sim.MouseMove(popup->ClientToScreen(from + (to - from) * step / 4));
            pump(60);
        }
        sim.MouseUp();
        pump(150);
    };
    RECT before;
    combo->GetClientRect(&before);
    const int rowHeight = combo->GetItemHeight();
    // Takes hold 2 pixels inside the bottom edge and moves it to just under the third row. Three
    // rows for four entries leave one out, which is what brings the bar.
    drag(wxPoint(40, before.bottom - 2), wxPoint(40, rowHeight * 3 + 1));
    ASSERT_TRUE(waitFor([&] { return combo->IsScrollBarShown(); })) << "the bottom edge sized it";
    ASSERT_TRUE(ComboOpen());
    EXPECT_EQ(combo->GetTopIndex(), 0);

    // This is the whole strip of the scroll bar: from the right of the entries to the right of the
    // client area, over the full height.
    const RECT thumb = [&] {
        RECT r = combo->GetListRect();
        RECT client;
        combo->GetClientRect(&client);
        return RECT{r.right, 0, client.right, client.bottom};
    }();
    const int barMiddle = (thumb.left + thumb.right) / 2 - 2;
    // The drag starts near the top of the strip, where the thumb stands while the top index is 0.
    // Pulled to the end, it has to stop at the last full page: 4 entries less 3 rows gives a top
    // index of 1.
    drag(wxPoint(barMiddle, CXListScrollBar::kThickness + 6), wxPoint(barMiddle, thumb.bottom - 2));
    EXPECT_TRUE(waitFor([&] { return combo->GetTopIndex() == combo->GetCount() - 3; })) << combo->GetTopIndex();

    RECT narrow;
    combo->GetClientRect(&narrow);
    // The pointer starts 2 inside the right edge and ends 60 outside it, a way of 62, and the
    // width should grow by as much.
    drag(wxPoint(narrow.right - 2, 10), wxPoint(narrow.right + 60, 10));
    RECT wide;
    combo->GetClientRect(&wide);
    EXPECT_NEAR(RectWidth(wide), RectWidth(narrow) + 62, 3) << "the right edge sized it";
    EXPECT_TRUE(ComboOpen());
    Key(WXK_ESCAPE);
}

TEST_F(XListCtrlGui, PopupStaysOnTheScreen)
{
    int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    // The form's right edge meets the screen's, and its lowest 100 pixels (240 - 140) lie below
    // the screen. The popup must still fit, and the width check rules out one squeezed to a
    // sliver.
    form.MoveWindow(width - 440, height - 140, 440, 240);
    pump(300);
    ClickDropButton(2);
    ASSERT_TRUE(waitFor([&] { return ComboOpen(); }));
    RECT r;
    list.GetComboList()->GetWindowRect(&r);
    EXPECT_LE(r.right, width);
    EXPECT_LE(r.bottom, height);
    EXPECT_GT(RectWidth(r), 100);
    Key(WXK_ESCAPE);
}

TEST_F(XListCtrlGui, ScreenShot)
{
    list.SelectRow(0, FALSE);
    pump(200);
    RECT client;
    form.GetClientRect(&client);
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    wxImage shot = ScreenShotOfClient(form.m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("list-control.png"), [&](const wxImage& s) {
                                          RECT c = list.GetCellRect(0, 0);
                                          // The list lies at 10, 24 in the form, so adding these
                                          // turns a list point into a picture point. The 3 more
                                          // keeps clear of the cell's edge.
                                          int x = 10 + c.left + 3, y = 24 + c.top + 3;
                                          return RGB(s.GetRed(x, y), s.GetGreen(x, y), s.GetBlue(x, y)) == highlight;
                                      });
    ASSERT_TRUE(shot.IsOk());
}

TEST_F(XListCtrlGui, ALongListShowsItsBarsAndScrollsByThem)
{
    // A reference, so the same object is asked before and after the list grows and gives its
    // present state. The track rectangle further down is a copy and has to be taken once the bar
    // is shown.
    const CXListScrollBar& bar = list.GetVerticalBar();
    EXPECT_FALSE(bar.IsShown()) << "three rows fit";
    MakeLong();
    ASSERT_TRUE(bar.IsShown());
    ASSERT_TRUE(list.GetHorizontalBar().IsShown()) << "the columns are wider than the window";
    const int page = list.GetVisibleRows();
    ASSERT_GT(page, 2);
    const RECT track = bar.GetRect();

    // The down arrow: a row; the track under the thumb: a page.
    ClickAt(ScreenPoint(track, RectWidth(track) / 2, RectHeight(track) - 4));
    EXPECT_TRUE(waitFor([&] { return list.GetTopRow() == 1; })) << list.GetTopRow();
    // The thumb's place is read after the first click, which moved it. Six pixels under its bottom
    // is bare track.
    ClickAt(ScreenPoint(track, RectWidth(track) / 2, bar.GetThumbRect().bottom - track.top + 6));
    EXPECT_TRUE(waitFor([&] { return list.GetTopRow() == 1 + page; })) << list.GetTopRow();

    // The thumb dragged to the end shows the last row at the bottom.
    Drag(Middle(bar.GetThumbRect()), POINT{Middle(track).x, track.bottom + 40});
    // The drag ended 40 pixels beyond the track, so the position has to be held at its largest
    // value. With 8 visible rows the top row stops at 32, and rows 32 to 39 fill the window.
    EXPECT_EQ(list.GetTopRow(), 40 - page);
    EXPECT_LE(list.GetCellRect(39, 0).bottom, list.GetHorizontalBar().GetRect().top);

    // Across: the columns move left until the last one ends at the bar.
    const CXListScrollBar& across = list.GetHorizontalBar();
    Drag(Middle(across.GetThumbRect()), POINT{across.GetRect().right + 40, Middle(across.GetRect()).y});
    EXPECT_EQ(list.GetScrollX(), across.GetMaxPos());
    EXPECT_EQ(list.GetHeaderRect(3).right, bar.GetRect().left);
    EXPECT_LT(list.GetHeaderRect(0).left, 0);

    RECT client;
    form.GetClientRect(&client);
    // Both points are worked out after the drags, since the thumb now stands at the bottom and
    // leaves bare track above it.
    const POINT thumb = InShot(Middle(bar.GetThumbRect()));
    const POINT trackAbove = InShot(POINT{Middle(track).x, bar.GetThumbRect().top - 20});
    wxImage shot = ScreenShotOfClient(form.m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("list-scrolled.png"), [&](const wxImage& s) {
                                          return PixelOf(s, thumb) == GetSysColor(COLOR_SCROLLBAR) &&
                                                 PixelOf(s, trackAbove) == GetSysColor(COLOR_BTNFACE);
                                      });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(PixelOf(shot, thumb), GetSysColor(COLOR_SCROLLBAR)) << "the thumb shows at the bottom of its track";
    EXPECT_EQ(PixelOf(shot, trackAbove), GetSysColor(COLOR_BTNFACE));
}

TEST_F(XListCtrlGui, PageKeysMoveTheSelectionAPageAtATime)
{
    MakeLong();
    const int page = list.GetVisibleRows();
    ClickCell(0, 0);
    ASSERT_EQ(list.GetSelectedRow(), 0);
    // A page step keeps one row of overlap, hence page - 1. With 8 visible rows the selected and
    // top rows go: 7 and 0, 14 and 7, 7 and 7, 0 and 0, 39 and 32, 39 and 32. Each step starts
    // where the one before left the list, so the order of the table matters.
    const struct {
        int key, selected, top;
    } steps[] = {
        {WXK_PAGEDOWN, page - 1, 0},                        // to the last row shown
        {WXK_PAGEDOWN, 2 * (page - 1), page - 1},           // a page on
        {WXK_PAGEUP, page - 1, page - 1},                   // to the first row shown
        {WXK_PAGEUP, 0, 0},                                 // a page back
        {WXK_END, 39, 40 - page},
        {WXK_PAGEDOWN, 39, 40 - page},                      // nothing after the last row
    };
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(list.GetSelectedRow(), step.selected) << step.key;
        EXPECT_EQ(list.GetTopRow(), step.top) << step.key;
    }
}

TEST_F(XListCtrlGui, DraggingAHeaderDividerSizesItsColumn)
{
    const RECT first = list.GetHeaderRect(0);
    const POINT divider{first.right - 1, Middle(first).y};
    const wxCursor sizing = *reinterpret_cast<wxCursor*>(LoadSystemCursor(IDC_SIZEWE));
    // The middle of the header is tried first, so that the resize cursor found afterwards comes
    // from the divider and was not there already.
    sim.MouseMove(ScreenPoint(RECT{Middle(first).x, divider.y, 0, 0}, 0, 0));
    pump(80);
    EXPECT_FALSE(WxWidgetOf(list.m_hWnd)->GetCursor().IsSameAs(sizing)) << "the middle of a header";
    sim.MouseMove(ScreenPoint(RECT{divider.x, divider.y, 0, 0}, 0, 0));
    EXPECT_TRUE(waitFor([&] { return WxWidgetOf(list.m_hWnd)->GetCursor().IsSameAs(sizing); }))
        << "the resize cursor over the divider";

    Drag(divider, POINT{divider.x + 60, divider.y});
    EXPECT_EQ(list.GetColumnWidth(0), 240);
    EXPECT_EQ(list.GetHeaderRect(1).left, first.left + 240);
    EXPECT_EQ(list.GetItemText(0, 0), "Amanecer") << "sizing a column does not sort by it";
    // Takes hold where the first drag left the divider and goes past the left edge, further than
    // the column is wide, so the width has to stop at 0. The other columns need 90 + 140 = 230 of
    // the 420, so no horizontal bar is left.
    Drag(POINT{divider.x + 60, divider.y}, POINT{-50, divider.y});
    EXPECT_EQ(list.GetColumnWidth(0), 0) << "a column can be sized to nothing";
    EXPECT_FALSE(list.GetHorizontalBar().IsShown());
    EXPECT_TRUE(form.sent.empty());
}

TEST_F(XListCtrlGui, ProgressTextShowsOverTheBarAndBeyondIt)
{
    XLISTCTRLDATA* cell = list.Cell(1, 2);
    cell->bShowProgress = 1;
    cell->nProgressPercent = 50;
    // The record was changed directly, so the cell has to be redrawn by hand. At 50 percent the
    // bar should end at the middle of the cell.
    list.RedrawCell(1, 2);
    const RECT r = list.GetCellRect(1, 2);
    const int middle = (r.left + r.right) / 2;
    // Text pixels: light ones on the bar's half, dark ones on the other.
    auto count = [&](const wxImage& s, int from, int to, bool light) {
        int n = 0;
        for (int x = from; x < to; ++x)
            for (int y = r.top + 3; y < r.bottom - 3; ++y) {
                const POINT p = InShot(POINT{x, y});
                const int level = s.GetRed(p.x, p.y) + s.GetGreen(p.x, p.y) + s.GetBlue(p.x, p.y);
                // The channels are summed, so the limits are 3 * 0xD0 = 624 and 3 * 0x80 = 384.
                // Pixels in between, such as blended edges of letters, count for neither side.
                n += light ? level > 3 * 0xD0 : level < 3 * 0x80;
            }
        return n;
    };
    RECT client;
    form.GetClientRect(&client);
    wxImage shot = ScreenShotOfClient(form.m_hWnd, RectWidth(client), RectHeight(client),
                                      artifactPath("list-progress.png"), [&](const wxImage& s) {
                                          return PixelOf(s, InShot(POINT{r.left + 4, Middle(r).y})) ==
                                                 GetSysColor(COLOR_HIGHLIGHT);
                                      });
    ASSERT_TRUE(shot.IsOk());
    EXPECT_GT(count(shot, middle - 30, middle - 1, true), 5) << "text in the background colour over the bar";
    EXPECT_GT(count(shot, middle + 1, middle + 30, false), 5) << "text in the text colour beyond the bar";
}

// A list on show filled with thousands of long rows paints once for each
// row that comes into view and once at the end, never for a row below the
// screen: the texts it measures are bounded by the rows shown, not by the
// rows filled.
TEST_F(XListCtrlGui, FillingThousandsOfLongRowsMeasuresOnlyTheRowsShown)
{
    list.DeleteAllRows();
    // Paints the emptied list now, so that this repaint is not counted with the fill.
    list.UpdateWindow();
    const std::string tail = ", con un nombre tan largo que no cabe en su columna";
    const std::size_t beforeFill = CXListText::Measurements();
    for (int i = 0; i < 2000; ++i) {
        list.InsertRow(i, "Emisora " + std::to_string(i + 1) + tail);
        list.SetCellText(i, 2, "http://127.0.0.1:9/emisora/" + std::to_string(i + 1) + tail);
    }
    list.UpdateWindow();
    const std::size_t fill = CXListText::Measurements() - beforeFill;

    const std::size_t beforePaint = CXListText::Measurements();
    list.Invalidate();
    list.UpdateWindow();
    // The counter is not set back between readings, so differences are taken. This one is a full
    // repaint of a filled window and serves as the unit for the limit.
    const std::size_t onePaint = CXListText::Measurements() - beforePaint;
    ASSERT_GT(onePaint, 0u) << "a paint fits the texts shown";
    // With 8 visible rows the limit is 10 paints, however many rows are filled. onePaint is known
    // to be above 0 here, which the division in the message needs.
    const std::size_t paints = static_cast<std::size_t>(list.GetVisibleRows()) + 2;
    EXPECT_LE(fill, paints * onePaint) << "the fill measured as many texts as " << fill / onePaint << " paints";
}
