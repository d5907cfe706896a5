// The extended list's painting: header, cells, drop buttons, scroll bars.
#include "vrx/controls/XListCtrl.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Gdi.h"
#include "vrx/UxTheme.h"
#include "vrx/controls/XListText.h"

#include <algorithm>
#include <cstdio>

namespace {

// Pixels between a heading and its column's edges.
constexpr int kHeadingMargin = 6;

// A COLORREF holds red in its lowest byte, so the parts are taken out one by one instead of
// passing the number on.
Gdiplus::Color colorOf(COLORREF c)
{
    return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c));
}

void frame(Gdiplus::Graphics& g, const RECT& r, COLORREF c)
{
    Gdiplus::Pen pen(colorOf(c));
    // GDI+ draws the right and bottom edges at x + width and y + height. One less keeps them
    // inside the rectangle: for 0 to 10 the last pixel drawn is 9.
    g.DrawRectangle(&pen, Gdiplus::Rect{r.left, r.top, RectWidth(r) - 1, RectHeight(r) - 1});
}

void line(Gdiplus::Graphics& g, int x1, int y1, int x2, int y2, COLORREF c)
{
    Gdiplus::Pen pen(colorOf(c));
    g.DrawLine(&pen, x1, y1, x2, y2);
}

// The arrow of a drop button: lines of 5, 3 and 1 pixels.
void arrow(Gdiplus::Graphics& g, const RECT& button, int shift)
{
    // Centres the 5 by 3 arrow: in a button 19 wide it starts (19 - 5) / 2 = 7 pixels in. The
    // shift moves it down and right when the button is pressed.
    int x = button.left + (RectWidth(button) - 5) / 2 + shift;
    int y = button.top + (RectHeight(button) - 3) / 2 + shift;
    for (int i = 0; i < 3; ++i)
        FillSolid(g, RECT{x + i, y + i, x + 5 - i, y + i + 1}, 0x000000);
}

} // namespace

// --- painting -------------------------------------------------------------

void CXListCtrl::PaintHeader(Gdiplus::Graphics& g, CXListText& text)
{
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        RECT r = GetHeaderRect(c);
        FillSolid(g, r, m_crBtnFace);
        line(g, r.left, r.bottom - 1, r.right, r.bottom - 1, m_crBtnShadow);
        line(g, r.right - 1, r.top + 3, r.right - 1, r.bottom - 3, m_crBtnShadow);
        RECT label{r.left + kHeadingMargin, r.top, r.right - kHeadingMargin, r.bottom};
        int check = m_columns[static_cast<std::size_t>(c)].headerImage;
        // Zero or less means no check box in the heading, 2 a checked one, and other positive
        // values an unchecked one.
        if (check > 0) {
            // Leaves 4 pixels above and below: a header 20 high gets a box of 12. The label then
            // starts 4 pixels to the right of the box.
            int side = RectHeight(r) - 8;
            RECT box{label.left, r.top + 4, label.left + side, r.top + 4 + side};
            CUxTheme::DrawFrameControl(DFCS_BUTTONCHECK | (check == 2 ? DFCS_CHECKED : 0), m_hWnd, g.GetHDC(), box,
                                       DFC_BUTTON, nullptr);
            label.left = box.right + 4;
        }
        // A copy, so that shortening it to the present width leaves the column's full heading for
        // later paints.
        std::string heading = m_columns[static_cast<std::size_t>(c)].heading;
        FitTextWithEllipsis(label, text.Measure(), heading);
        text.Draw(label, heading, m_crBtnText, m_columns[static_cast<std::size_t>(c)].format);
    }
}

// The fit of a text leaves a pixel to its right.
void CXListCtrl::WidenToHeadings(CXListText& text)
{
    // Columns only grow here: a heading 40 wide needs at least 40 + 12 + 1 = 53. OnPaint calls
    // this on each paint while m_bHeadingsWhole is set, so a column dragged narrower widens again.
    for (Column& column : m_columns)
        column.width = std::max(column.width, text.Width(column.heading) + 2 * kHeadingMargin + 1);
}

void CXListCtrl::PaintDropCell(Gdiplus::Graphics& g, CXListText& text, int row, int column, RECT r, COLORREF back)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    bool enabled = IsWindowEnabled();
    frame(g, r, m_crBtnShadow);
    FillSolid(g, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, enabled ? back : m_crBtnFace);
    // The same right-hand square that OnLButtonDown tests for a press, drawn one pixel inside the
    // frame: for a cell 20 high ending at 200 it runs from 180 to 199.
    RECT button{r.right - RectHeight(r), r.top + 1, r.right - 1, r.bottom - 1};
    FillSolid(g, button, m_crBtnFace);
    if (cell->bDropButtonPressed) {
        frame(g, button, m_crBtnShadow);
    } else {
        line(g, button.left, button.top, button.right - 1, button.top, m_cr3DHighLight);
        line(g, button.left, button.top, button.left, button.bottom - 1, m_cr3DHighLight);
        line(g, button.left, button.bottom - 1, button.right, button.bottom - 1, m_crBtnShadow);
        line(g, button.right - 1, button.top, button.right - 1, button.bottom, m_crBtnShadow);
    }
    arrow(g, button, cell->bDropButtonPressed ? 1 : 0);
    // A reference, not a copy: painting an empty cell stores its initial choice as the cell's
    // text, so later paints and reads find it there.
    std::string& cellText = m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
    int count = cell->psa ? static_cast<int>(cell->psa->size()) : 0;
    // nInitialComboSel indexes the full string array, empty strings included. An index outside the
    // array leaves the cell empty.
    if (cellText.empty() && cell->nInitialComboSel >= 0 && cell->nInitialComboSel < count)
        cellText = (*cell->psa)[static_cast<std::size_t>(cell->nInitialComboSel)];
    // The text stops at the button, so a long one is shortened instead of running under it.
    RECT label{r.left + 2, r.top, button.left, r.bottom};
    std::string shown = cellText;
    if (cell->bPathEllipsis)
        CompactPathToFit(label, text.Measure(), shown);
    else
        FitTextWithEllipsis(label, text.Measure(), shown);
    text.Draw(label, shown, enabled ? m_crHighLightText : m_crGrayText, HDF_LEFT);
}

// Paints one cell by the first kind that applies: progress bar, then drop-down cell, then an
// optional check box followed by either a brush fill or text. The bar, the drop-down cell and the
// brush fill each return early, so the cell's plain text is not drawn with them.
void CXListCtrl::PaintCell(Gdiplus::Graphics& g, CXListText& text, HDC hdc, int row, int column)
{
    const Row& rowData = m_rows[static_cast<std::size_t>(row)];
    const XLISTCTRLDATA& cell = rowData.cells[static_cast<std::size_t>(column)];
    bool enabled = IsWindowEnabled();
    // As for clicks, the first cell's flag speaks for the whole row.
    bool rowEnabled = rowData.cells[0].bEnabled != 0;
    COLORREF fore = enabled ? (rowEnabled ? cell.crText : m_crGrayText) : m_crWindowText;
    COLORREF back = enabled ? cell.crBackground : m_crBtnFace;
    // Without full-row selection only the first column shows the highlight.
    bool selected = rowData.selected && ((m_exStyle & LVS_EX_FULLROWSELECT) || column == 0);
    if (selected) {
        // A colour of -1 means none was set for the selection, and the highlight colour is used in
        // its place. Text and background fall back separately.
        fore = m_crSelectedText == static_cast<COLORREF>(-1) ? m_crHighLightText : m_crSelectedText;
        back = m_crSelectedBack == static_cast<COLORREF>(-1) ? m_crHighLight : m_crSelectedBack;
    }
    RECT r = GetCellRect(row, column);
    // The grid is not drawn as lines: the cell gives up a pixel at the left and the bottom, and
    // the window background filled by OnPaint shows through there.
    if (m_exStyle & LVS_EX_GRIDLINES)
        r.left += 1, r.bottom -= 1;
    FillSolid(g, r, back);
    const std::string& cellText = rowData.texts[static_cast<std::size_t>(column)];
    if (cell.bShowProgress) {
        frame(g, r, m_crBtnShadow);
        RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FillSolid(g, inner, 0xE0E0E0);
        line(g, inner.left, inner.top, inner.right, inner.top, 0x000000);
        line(g, inner.left, inner.top, inner.left, inner.bottom, 0x000000);
        if (cell.nProgressPercent > 0) {
            RECT bar = inner;
            // The bar's length is capped at 100 percent while the label prints the value as given.
            // An inner width of 200 at 35 percent gives a bar of 70.
            bar.right = bar.left + RectWidth(inner) * std::min(cell.nProgressPercent, 100) / 100;
            FillSolid(g, bar, m_crHighLight);
            if (cell.bShowProgressMessage) {
                char label[128];
                const char* format = cell.strProgressText.empty() ? "%d%%" : cell.strProgressText.c_str();
                std::snprintf(label, sizeof label, format, cell.nProgressPercent);
                // The background colour over the bar, the text colour beyond it.
                const RECT beyond{bar.right, inner.top, inner.right, inner.bottom};
                // Both draws centre the label in the same rectangle and differ only in colour and
                // clip, so the two parts join into one text even where the bar's end cuts through
                // a letter.
                text.Draw(inner, label, back, HDF_CENTER, &bar);
                text.Draw(inner, label, fore, HDF_CENTER, &beyond);
            }
        }
        return;
    }
    // Only the selected row shows the drop button; in other rows the cell falls through and looks
    // like plain text. A disabled row does not get the button either.
    if (cell.bDropList && rowEnabled && row == m_nSelected) {
        PaintDropCell(g, text, row, column, r, back);
        return;
    }
    RECT label{r.left + 4, r.top, r.right - 2, r.bottom};
    if (cell.nCheckedState != -1 && !cell.bDropList) {
        int side = RectHeight(r);
        // A box without text is centred: in a cell 100 wide and 20 high it starts 40 pixels in.
        // With text it sits 9 pixels from the left and the label follows it. The right edge is
        // filled in below.
        RECT box{r.left + (RectWidth(r) - side) / 2, r.top, 0, r.bottom};
        if (!cellText.empty())
            box.left = r.left + 9;
        box.right = box.left + side;
        RECT inset{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        // State 2 is drawn checked, but pushed and flat, to set it apart from the box that a click
        // toggles.
        UINT state = DFCS_BUTTONCHECK | (cell.nCheckedState > 0 ? DFCS_CHECKED : 0) |
                     (cell.nCheckedState == 2 ? DFCS_PUSHED | DFCS_FLAT : 0) | (rowEnabled ? 0 : DFCS_INACTIVE);
        CUxTheme::DrawFrameControl(state, m_hWnd, hdc, inset, DFC_BUTTON, &r);
        label.left = box.right + 4;
    }
    // The fill covers the cell's whole rectangle and takes the place of the text.
    if (cell.pFillBrush) {
        g.FillRectangle(cell.pFillBrush.get(), r.left, r.top, RectWidth(r), RectHeight(r));
        return;
    }
    std::string shown = cellText;
    if (cell.bPathEllipsis)
        CompactPathToFit(label, text.Measure(), shown);
    else
        FitTextWithEllipsis(label, text.Measure(), shown);
    // A cell beyond the last column has no format to take, so it is aligned left.
    int align = column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<std::size_t>(column)].format
                                                            : HDF_LEFT;
    if (cell.bBold) {
        CXListText bold(m_hWnd, hdc, true);
        bold.Draw(label, shown, fore, align);
    } else {
        text.Draw(label, shown, fore, align);
    }
}

void CXListCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (!hdc)
        return;
    RECT client;
    GetClientRect(&client);
    CXListText text(m_hWnd, hdc);
    Gdiplus::Graphics& g = text.Graphics();
    // Widening comes before UpdateScrollBars, because the column widths decide how far the list
    // scrolls sideways and whether it needs that bar.
    if (m_bHeadingsWhole)
        WidenToHeadings(text);
    UpdateScrollBars();
    FillSolid(g, client, IsWindowEnabled() ? m_crWindow : m_crBtnFace);
    PaintHeader(g, text);
    const RECT body = BodyRect();
    for (int row = GetTopRow(); row < GetItemCount(); ++row) {
        // Stops at the first row that starts below the body. The last row drawn may reach past it,
        // which is why the scroll bars are painted after the rows.
        if (GetCellRect(row, 0).top >= body.bottom)
            break;
        for (int c = 0; c < GetColumns(); ++c)
            PaintCell(g, text, hdc, row, c);
    }
    PaintScrollBars(g);
    EndPaint(m_hWnd, &ps);
}

// Over whatever the rows and the header left under them.
void CXListCtrl::PaintScrollBars(Gdiplus::Graphics& g)
{
    // Only the bar being held gets the pressed part; the other is drawn at rest.
    m_vBar.Paint(g, m_pPressedBar == &m_vBar ? m_pressedPart : CXListScrollBar::None);
    m_hBar.Paint(g, m_pPressedBar == &m_hBar ? m_pressedPart : CXListScrollBar::None);
    // With both bars shown, neither covers the square where they meet, and rows could show through
    // it.
    if (m_vBar.IsShown() && m_hBar.IsShown())
        FillSolid(g, RECT{m_vBar.GetRect().left, m_hBar.GetRect().top, m_vBar.GetRect().right, m_hBar.GetRect().bottom},
                  m_crBtnFace);
}
