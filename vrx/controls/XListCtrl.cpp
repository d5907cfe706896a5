/*
 * Holds the data of a report list and turns it into screen positions, selection, sort order and
 * redraws. A row keeps two parallel vectors, texts and cells, with an entry for each column, and
 * almost every access by row and column passes through Cell(), which rejects indexes out of range.
 * Setters write the data first and then call RedrawCell, which may paint at once. Focus, Shift
 * anchor, open editor and open drop-down list are stored as row indexes, so code that moves rows
 * has to close or adjust them. Scroll positions live in the two bars, and UpdateScrollBars has to
 * run before their ranges are relied on.
 */
#include "vrx/controls/XListCtrl.h"

#include "platform/ui/SysColors.h"
#include "vrx/controls/XComboList.h"
#include "vrx/controls/XListText.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

// The ids are handed out at run time from the strings, so a receiver compares against these
// variables; they cannot be case labels in a switch.
const UINT WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterWindowMessage("WM_XLISTCTRL_CHECKBOX_CLICKED");
const UINT WM_XLISTCTRL_COMBO_SELECTION = RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION");
const UINT WM_XLISTCTRL_END_LABEL_EDIT = RegisterWindowMessage("WM_XLISTCTRL_END_LABEL_EDIT");

namespace {

const char* const kClassName = "XListCtrl";

bool beginsWithDigit(const std::string& s)
{
    // isdigit is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
}

} // namespace

CXListCtrl::CXListCtrl()
{
    ReadSysColors();
}

CXListCtrl::~CXListCtrl()
{
    // The drop-down list goes first, while the members of this object still exist. The destructor
    // has to be defined where CXComboList is a complete type, because m_pCombo is a unique_ptr and
    // the header only declares the class.
    DestroyComboList();
}

void CXListCtrl::ReadSysColors()
{
    // New cells copy m_crWindowText and m_crWindow as their starting colours. Reading the system
    // colours again therefore changes what later cells start with, not the values already stored
    // in existing ones.
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_cr3DHighLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_cr3DShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crBtnFace = GetSysColor(COLOR_BTNFACE);
    m_crBtnShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crBtnText = GetSysColor(COLOR_BTNTEXT);
    m_crGrayText = GetSysColor(COLOR_GRAYTEXT);
    m_crHighLight = GetSysColor(COLOR_HIGHLIGHT);
    m_crHighLightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_crWindow = GetSysColor(COLOR_WINDOW);
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
}

BOOL CXListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::CreateEx(WS_EX_CLIENTEDGE, kClassName, "", style | WS_CHILD, rect, parent, id);
}

BOOL CXListCtrl::CreateOverPlaceholder(DWORD style, CWnd* parent, UINT id)
{
    // Without a placeholder of this id nothing is created and the result is FALSE.
    HWND placeholder = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    if (!placeholder)
        return FALSE;
    // The rectangle has to be read before the window is destroyed. It arrives in screen
    // coordinates, while a child is placed in its parent's client coordinates, so both corners
    // (two points) are mapped. Destroying the placeholder before Create leaves the id to the new
    // list alone; if Create then fails, the placeholder is already gone.
    RECT r{};
    ::GetWindowRect(placeholder, &r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::DestroyWindow(placeholder);
    return Create(style, r, parent, id);
}

// --- columns and rows ---------------------------------------------------

int CXListCtrl::InsertColumn(int column, const std::string& heading, int format, int width)
{
    if (column < 0)
        return -1;
    // An index past the end appends: 9 in a list of three columns becomes 3, and 3 is what the
    // caller gets back.
    column = std::min(column, static_cast<int>(m_columns.size()));
    m_columns.insert(m_columns.begin() + column, Column{heading, format, width});
    // Existing rows get an entry at the same index in both vectors, or their later cells would no
    // longer line up with m_columns.
    for (Row& row : m_rows) {
        row.texts.insert(row.texts.begin() + column, std::string());
        row.cells.insert(row.cells.begin() + column, XLISTCTRLDATA{});
        XLISTCTRLDATA& cell = row.cells[static_cast<std::size_t>(column)];
        // A fresh XLISTCTRLDATA has 0 for both colours, which is black on black, so the window
        // colours are filled in.
        cell.crText = m_crWindowText;
        cell.crBackground = m_crWindow;
    }
    Invalidate();
    return column;
}

int CXListCtrl::GetColumns() const
{
    // A list without columns still counts as one column wide, so its rows have a cell 0 that can
    // hold text.
    return m_columns.empty() ? 1 : static_cast<int>(m_columns.size());
}

int CXListCtrl::GetColumnWidth(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return 0;
    return m_columns[static_cast<std::size_t>(column)].width;
}

std::string CXListCtrl::GetItemText(int row, int column) const
{
    // texts and cells have matching indexes, so a cell that exists also vouches for the text at
    // that place.
    if (!Cell(row, column))
        return {};
    return m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

XLISTCTRLDATA* CXListCtrl::Cell(int row, int column)
{
    // Shares the checks of the const overload; the cast is sound because this object is not const
    // here. The pointer is good only until rows or columns are inserted, removed or sorted, since
    // those move the cells.
    return const_cast<XLISTCTRLDATA*>(static_cast<const CXListCtrl*>(this)->Cell(row, column));
}

const XLISTCTRLDATA* CXListCtrl::Cell(int row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumns())
        return nullptr;
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= r.cells.size())
        return nullptr;
    return &r.cells[static_cast<std::size_t>(column)];
}

int CXListCtrl::InsertRow(int row, const std::string& text)
{
    if (row < 0)
        return -1;
    // A row past the end is appended, and the index really used is returned.
    row = std::min(row, GetItemCount());
    Row r;
    std::size_t columns = static_cast<std::size_t>(GetColumns());
    r.texts.assign(columns, std::string());
    r.texts[0] = text;
    r.cells.resize(columns);
    for (XLISTCTRLDATA& cell : r.cells)
        cell.crText = m_crWindowText, cell.crBackground = m_crWindow;
    // The first cell's tooltip starts as the row's text. It is a copy: SetCellText changes the
    // text and leaves the tooltip.
    r.cells[0].strToolTip = text;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    // Focus and anchor stay with the row they meant. With the focus on 3, inserting at 3 moves it
    // to 4, while inserting at 4 leaves it at 3; -1 (none) is below any valid row and stays.
    if (m_nSelected >= row)
        ++m_nSelected;
    if (m_nAnchor >= row)
        ++m_nAnchor;
    Invalidate();
    return row;
}

BOOL CXListCtrl::DeleteRow(int row)
{
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    // The list and the editor refer to their cell by index, so they are closed while that index
    // still means the row being deleted.
    if (m_pCombo && m_nComboItem == row)
        DestroyComboList();
    if (m_edit.IsWindow() && m_nEditItem == row)
        EndEdit(false);
    m_rows.erase(m_rows.begin() + row);
    // Deleting the focused row leaves no focus, and no neighbour is selected in its place. Rows
    // further down move up by one, so a focus on 5 becomes 4 when row 2 goes.
    if (m_nSelected == row)
        m_nSelected = -1;
    else if (m_nSelected > row)
        --m_nSelected;
    if (m_nAnchor == row)
        m_nAnchor = -1;
    else if (m_nAnchor > row)
        --m_nAnchor;
    Invalidate();
    return TRUE;
}

void CXListCtrl::DeleteAllRows()
{
    DestroyComboList();
    if (m_edit.IsWindow())
        EndEdit(false);
    m_rows.clear();
    m_nSelected = -1;
    m_nAnchor = -1;
    // Lays the bars out again for an empty list, so their range no longer counts the rows just
    // removed.
    UpdateScrollBars();
    Invalidate();
}

// --- cell setters -------------------------------------------------------

int CXListCtrl::SetCellText(int row, int column, const std::string& text)
{
    // Like the other cell setters, returns 1 when the cell exists and 0, with nothing changed,
    // when it does not.
    if (!Cell(row, column))
        return 0;
    m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)] = text;
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::SetCellTextAndColors(int row, int column, const char* text, COLORREF textColour, COLORREF backColour)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    // A null text keeps the present one and changes only the colours; an empty string clears it.
    if (text)
        m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)] = text;
    // -1 stands for the window's own colour, resolved now and stored as a plain value.
    cell->crText = textColour == static_cast<COLORREF>(-1) ? m_crWindowText : textColour;
    cell->crBackground = backColour == static_cast<COLORREF>(-1) ? m_crWindow : backColour;
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::SetCellImage(int row, int column, int image)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    cell->nImage = image;
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::SetCellCheck(int row, int column, int state)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    // Out-of-range states are pulled in, so 5 is stored as 2. The cell is written before
    // UpdateHeaderCheck, which reads the whole column to work out the header's state.
    cell->nCheckedState = std::clamp(state, -1, 2);
    UpdateHeaderCheck(column);
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::GetCellCheck(int row, int column) const
{
    const XLISTCTRLDATA* cell = Cell(row, column);
    // -1 means either no check box or no such cell; the caller cannot tell which.
    return cell ? cell->nCheckedState : -1;
}

int CXListCtrl::SetCellDropList(int row, int column, BOOL enable, const std::vector<std::string>* strings,
                                int listHeight, int initialSel, COLORREF textColour, COLORREF backColour, int reserved)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    // A null list counts as empty. With three strings, a height of 0 becomes 3 and an initial
    // selection of 7 becomes 0.
    int count = strings ? static_cast<int>(strings->size()) : 0;
    if (listHeight <= 0)
        listHeight = count;
    if (initialSel < 0 || initialSel >= count)
        initialSel = 0;
    cell->bDropList = enable ? 1 : 0;
    cell->nReserved = reserved;
    if (enable) {
        // Only the pointer is kept, so the caller's vector must outlive its use by this cell.
        // Disabling the drop-down leaves the pointer and the selections as they were.
        cell->psa = strings;
        cell->nComboListHeight = listHeight;
        cell->nInitialComboSel = initialSel;
        cell->nCurrentComboSel = initialSel;
        // False only for an empty list, where there is no string to show: the text stays, and the
        // colours passed in are not applied. Otherwise the chosen string becomes the cell's text.
        if (initialSel < count)
            return SetCellTextAndColors(row, column, (*strings)[static_cast<std::size_t>(initialSel)].c_str(),
                                        textColour, backColour);
    }
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::SetCellEditable(int row, int column, BOOL enable, BOOL digitsOnly)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    cell->bEditable = enable != FALSE;
    cell->bDigitsOnly = digitsOnly != FALSE;
    // The style belongs to the window, so it can be added only once the window exists. Making a
    // cell read-only again does not remove it, as other cells may still be editable.
    if (enable && IsWindow())
        ModifyStyle(0, LVS_EDITLABELS);
    return 1;
}

int CXListCtrl::SetCellPathEllipsis(int row, int column, BOOL on)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    cell->bPathEllipsis = on != FALSE;
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::SetCellToolTip(int row, int column, const std::string& text)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    cell->strToolTip = text;
    return 1;
}

std::string CXListCtrl::GetCellToolTip(int row, int column) const
{
    const XLISTCTRLDATA* cell = Cell(row, column);
    return cell ? cell->strToolTip : std::string();
}

int CXListCtrl::SetCellData(int row, int column, DWORD value)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    cell->dwItemData = value;
    return 1;
}

int CXListCtrl::SetRowData(int row, DWORD value)
{
    return SetCellData(row, 0, value);
}

DWORD CXListCtrl::GetCellData(int row, int column) const
{
    const XLISTCTRLDATA* cell = Cell(row, column);
    // 0 is returned both for a cell without data and for an invalid index.
    return cell ? cell->dwItemData : 0;
}

// --- selection, geometry --------------------------------------------------

int CXListCtrl::SelectRow(int row, BOOL makeVisible)
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    // An open editor keeps its own row: its text goes there first.
    if (m_edit.IsWindow() && m_nEditItem != row)
        EndEdit(true);
    int old = m_nSelected;
    m_nSelected = row;
    // A plain selection also restarts the Shift range from this row.
    m_nAnchor = row;
    m_nEditItem = row;
    // Remembered before the flags change: in multiple selection the focused row can be unselected,
    // and then it needs a redraw even though the focus does not move.
    const bool wasSelected = m_rows[static_cast<std::size_t>(row)].selected;
    for (int r = 0; r < GetItemCount(); ++r)
        if (r != row && m_rows[static_cast<std::size_t>(r)].selected) {
            m_rows[static_cast<std::size_t>(r)].selected = false;
            RedrawRow(r);
        }
    m_rows[static_cast<std::size_t>(row)].selected = true;
    if (makeVisible)
        EnsureVisible(row);
    // old may be -1; RedrawCell ignores rows that do not exist.
    if (old != row)
        RedrawRow(old);
    if (old != row || !wasSelected)
        RedrawRow(row);
    return 1;
}

int CXListCtrl::GetSelectedRow() const
{
    // Looks at the flags and not at m_nSelected, because the focused row need not be a selected
    // one when several may be chosen.
    for (int r = 0; r < GetItemCount(); ++r)
        if (m_rows[static_cast<std::size_t>(r)].selected)
            return r;
    return -1;
}

BOOL CXListCtrl::IsRowSelected(int row) const
{
    return row >= 0 && row < GetItemCount() && m_rows[static_cast<std::size_t>(row)].selected;
}

int CXListCtrl::SetRowSelected(int row, BOOL selected)
{
    if (row < 0 || row >= GetItemCount())
        return 0;
    // In single selection, choosing a row has to clear the others, which SelectRow does.
    if (selected && !m_bMultiSelect)
        return SelectRow(row, FALSE);
    m_rows[static_cast<std::size_t>(row)].selected = selected != FALSE;
    // Selecting moves the focus but leaves the Shift anchor alone; deselecting moves neither.
    if (selected) {
        const int old = m_nSelected;
        m_nSelected = m_nEditItem = row;
        RedrawRow(old);
    }
    RedrawRow(row);
    return 1;
}

void CXListCtrl::SelectAllRows()
{
    if (!m_bMultiSelect) {
        SelectRow(0, FALSE);
        return;
    }
    for (Row& r : m_rows)
        r.selected = true;
    // An existing focus is kept; only a list without one gets row 0 as focus and anchor.
    if (m_nSelected < 0 && GetItemCount() > 0)
        m_nSelected = m_nAnchor = 0;
    Invalidate();
}

int CXListCtrl::GetSelectedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.selected; }));
}

std::vector<int> CXListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < GetItemCount(); ++r)
        if (m_rows[static_cast<std::size_t>(r)].selected)
            rows.push_back(r);
    return rows;
}

void CXListCtrl::SetSelectedRowColors(COLORREF text, COLORREF back)
{
    m_crSelectedText = text;
    m_crSelectedBack = back;
    Invalidate();
}

// The rows from the anchor to this one, alone; the focus goes to the row.
void CXListCtrl::ExtendSelection(int row)
{
    // With no valid anchor the range is this row alone. The anchor is stored again below, not
    // moved, so successive calls pivot on it: with anchor 5, row 2 selects 2 to 5, and row 7 after
    // that selects 5 to 7.
    const int anchor = m_nAnchor >= 0 && m_nAnchor < GetItemCount() ? m_nAnchor : row;
    const int low = std::min(anchor, row), high = std::max(anchor, row);
    for (int r = 0; r < GetItemCount(); ++r) {
        const bool inside = r >= low && r <= high;
        // Only rows whose state changes are redrawn; the old and new focus rows are redrawn below
        // in either case.
        if (m_rows[static_cast<std::size_t>(r)].selected != inside) {
            m_rows[static_cast<std::size_t>(r)].selected = inside;
            RedrawRow(r);
        }
    }
    const int old = m_nSelected;
    m_nSelected = m_nEditItem = row;
    m_nAnchor = anchor;
    RedrawRow(old);
    RedrawRow(row);
}

void CXListCtrl::RedrawRow(int row)
{
    for (int c = 0; c < GetColumns(); ++c)
        RedrawCell(row, c);
}

void CXListCtrl::EnsureVisible(int row)
{
    // Scrolls by the least that shows the row whole. With 10 visible rows and top row 0, row 12
    // gives 12 - 10 + 1 = 3, so rows 3 to 12 are shown; a row already in view causes no scrolling.
    const int visible = GetVisibleRows();
    if (row < GetTopRow())
        ScrollTo(row, GetScrollX());
    else if (row >= GetTopRow() + visible)
        ScrollTo(row - visible + 1, GetScrollX());
}

void CXListCtrl::Scroll(int rows)
{
    ScrollTo(GetTopRow() + rows, GetScrollX());
}

void CXListCtrl::ScrollTo(int topRow, int scrollX)
{
    // The limits used for clamping depend on the present content and window size, so the bars are
    // laid out first.
    UpdateScrollBars();
    topRow = std::clamp(topRow, 0, m_vBar.GetMaxPos());
    scrollX = std::clamp(scrollX, 0, m_hBar.GetMaxPos());
    // Leaving early keeps an open drop-down list or editor alive when nothing would move.
    if (topRow == GetTopRow() && scrollX == GetScrollX())
        return;
    // Both sit on a cell whose place is about to change, so they are closed before the positions
    // are set; the editor's text is accepted.
    if (m_pCombo)
        CancelComboList();
    if (m_edit.IsWindow())
        EndEdit(true);
    m_vBar.SetPos(topRow);
    m_hBar.SetPos(scrollX);
    Invalidate();
}

int CXListCtrl::GetVisibleRows()
{
    UpdateScrollBars();
    return std::max(m_vBar.GetPage(), 1);
}

const CXListScrollBar& CXListCtrl::GetVerticalBar()
{
    UpdateScrollBars();
    return m_vBar;
}

const CXListScrollBar& CXListCtrl::GetHorizontalBar()
{
    UpdateScrollBars();
    return m_hBar;
}

// A bar shows where the rows are taller, or the columns wider, than the
// body; one bar takes room from the other's direction, so a second round
// settles what the first one decided.
void CXListCtrl::UpdateScrollBars()
{
    RECT client{0, 0, 0, 0};
    // Without a window the client area stays empty, and the size tests below then show no bar.
    if (IsWindow())
        GetClientRect(&client);
    constexpr int bar = CXListScrollBar::kThickness;
    int contentWidth = 0;
    for (const Column& column : m_columns)
        contentWidth += column.width;
    const int contentHeight = GetItemCount() * RowHeight();
    bool vertical = false, horizontal = false;
    // Say the window is 200 wide, the columns take 190, the bar is 17 thick and the rows are too
    // tall. Round one shows only the vertical bar; round two has 183 left for 190 and adds the
    // horizontal one.
    for (int round = 0; round < 2; ++round) {
        const int bodyHeight = RectHeight(client) - HeaderHeight() - (horizontal ? bar : 0);
        const int bodyWidth = RectWidth(client) - (vertical ? bar : 0);
        vertical = contentHeight > bodyHeight && RectHeight(client) > 0;
        horizontal = contentWidth > bodyWidth && RectWidth(client) > 0;
    }
    const RECT body = RECT{0, HeaderHeight(), client.right - (vertical ? bar : 0), client.bottom - (horizontal ? bar : 0)};
    m_vBar.SetRect(vertical ? RECT{client.right - bar, 0, client.right, body.bottom} : RECT{0, 0, 0, 0});
    // The vertical bar counts in rows and the horizontal one in pixels. A row cut off at the
    // bottom is not part of the page, and the page is never below 1.
    m_vBar.SetRange(GetItemCount(), std::max(static_cast<int>(RectHeight(body)) / RowHeight(), 1));
    m_hBar.SetRect(horizontal ? RECT{0, client.bottom - bar, body.right, client.bottom} : RECT{0, 0, 0, 0});
    m_hBar.SetRange(contentWidth, std::max(static_cast<int>(RectWidth(body)), 0));
}

RECT CXListCtrl::BodyRect() const
{
    RECT client{0, 0, 0, 0};
    if (IsWindow())
        GetClientRect(&client);
    // Uses the bars as last laid out, since a const method cannot run UpdateScrollBars; after a
    // change of size or content the answer is current only once that has run.
    return RECT{0, HeaderHeight(), m_vBar.IsShown() ? m_vBar.GetRect().left : client.right,
                m_hBar.IsShown() ? m_hBar.GetRect().top : client.bottom};
}

int CXListCtrl::RowHeight() const
{
    // The floor of 18 also keeps the divisions by the row height away from zero.
    return std::max(CXListText::FontHeight(m_hWnd) + 8, 18);
}

int CXListCtrl::HeaderHeight() const
{
    return m_columns.empty() || (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : RowHeight() + 4;
}

RECT CXListCtrl::GetHeaderRect(int column) const
{
    // Starts left of the window by the scrolled distance and adds up widths: with widths 100 and
    // 60 and a scroll of 30, column 1 spans 70 to 130. With the header hidden the height is 0 but
    // left and right still hold, which GetCellRect and ColumnAt depend on.
    RECT r{-GetScrollX(), 0, 0, HeaderHeight()};
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        r.right = r.left + m_columns[static_cast<std::size_t>(c)].width;
        if (c == column)
            return r;
        r.left = r.right;
    }
    return RECT{0, 0, 0, 0};
}

RECT CXListCtrl::GetCellRect(int row, int column) const
{
    if (!Cell(row, column))
        return RECT{0, 0, 0, 0};
    RECT r = m_columns.empty() ? RECT{0, 0, 0, 0} : GetHeaderRect(column);
    // Without columns the one implied cell takes the full client width.
    if (m_columns.empty())
        GetClientRect(&r);
    // Rows above the top row get a position above the body, so the rectangle may lie wholly or
    // partly out of view.
    r.top = HeaderHeight() + (row - GetTopRow()) * RowHeight();
    r.bottom = r.top + RowHeight();
    return r;
}

// A cell off the screen (scrolled away, or below the rows shown) is left
// to the paint that brings it into view: updating the window for it would
// only paint the rows on screen once more, once for each cell a fill sets.
void CXListCtrl::RedrawCell(int row, int column)
{
    if (!Cell(row, column) || !IsWindow())
        return;
    RECT r = GetCellRect(row, column), rows, shown;
    GetClientRect(&rows);
    // The header is cut from the area, so a row scrolled up behind it counts as off the screen.
    rows.top = HeaderHeight();
    if (!IntersectRect(&shown, &r, &rows))
        return;
    InvalidateRect(&r, TRUE);
    // Paints now instead of waiting for the message loop, so the caller must have finished
    // changing the cell.
    UpdateWindow();
}

int CXListCtrl::RowAt(POINT p) const
{
    const RECT body = BodyRect();
    if (!PtInRect(&body, p))
        return -1;
    // The body test above ensures p.y is not above the first row. With a header of 22, rows of 18
    // and top row 4, y = 60 gives 4 + 38 / 18 = 6. Empty space below the last row gives -1.
    int row = GetTopRow() + (p.y - HeaderHeight()) / RowHeight();
    return row < GetItemCount() ? row : -1;
}

int CXListCtrl::ColumnAt(int x) const
{
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        RECT r = GetHeaderRect(c);
        // The right edge is excluded, so a pixel on the border belongs to the next column only.
        if (x >= r.left && x < r.right)
            return c;
    }
    return -1;
}

// --- messages to the parent, header checks ---------------------------------

void CXListCtrl::Notify(UINT message, int row, int column)
{
    HWND parent = ::GetParent(m_hWnd);
    // SendMessage returns after the parent has handled the message, and the parent may change the
    // list meanwhile; row and column indexes held by the caller need checking again afterwards.
    if (parent && ::IsWindow(parent))
        ::SendMessage(parent, message, static_cast<WPARAM>(row), static_cast<LPARAM>(column));
}

int CXListCtrl::GetHeaderCheck(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return -1;
    return m_columns[static_cast<std::size_t>(column)].headerImage;
}

int CXListCtrl::SetHeaderCheck(int column, int state)
{
    if (column < 0 || column >= static_cast<int>(m_columns.size()))
        return 0;
    m_columns[static_cast<std::size_t>(column)].headerImage = std::clamp(state, 0, 2);
    if (IsWindow()) {
        RECT r = GetHeaderRect(column);
        InvalidateRect(&r, TRUE);
        UpdateWindow();
    }
    return 1;
}

void CXListCtrl::UpdateHeaderCheck(int column)
{
    // Stops for a header without a check box and also for an invalid column, which makes the
    // direct indexing below valid.
    if (GetHeaderCheck(column) <= 0)
        return;
    // States 1 and 2 both count as checked, while 0 or -1 in a single row is enough to leave the
    // header unchecked. A column with no rows counts as checked.
    bool all = std::all_of(m_rows.begin(), m_rows.end(), [column](const Row& r) {
        return r.cells[static_cast<std::size_t>(column)].nCheckedState > 0;
    });
    SetHeaderCheck(column, all ? 2 : 1);
}

void CXListCtrl::OnHeaderClick(int column)
{
    // A second click on the same column reverses the order; another column starts ascending.
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    SortItems(column, m_bSortAscending);
    int before = GetHeaderCheck(column);
    // Getting past this also proves the column exists, so Cell() below finds a cell in each row.
    if (before <= 0)
        return;
    SetHeaderCheck(column, before == 1 ? 2 : 1);
    for (int row = 0; row < GetItemCount(); ++row) {
        XLISTCTRLDATA* cell = Cell(row, column);
        if (cell->nCheckedState == -1)
            continue;
        // Written directly, not through SetCellCheck, which would recompute the header after each
        // row and set it back to 1 while later rows are still unchecked. Cells without a check box
        // are left without one.
        cell->nCheckedState = before == 1 ? 1 : 0;
        RedrawCell(row, column);
    }
}

// --- sorting and edit rules ------------------------------------------------

int CXListCtrl::CompareCells(const std::string& a, const std::string& b)
{
    if (beginsWithDigit(a) && beginsWithDigit(b)) {
        long long x = std::atoll(a.c_str()), y = std::atoll(b.c_str());
        // Numbers are reversed, so 9 against 10 gives 1 and an ascending sort puts 10 first. atoll
        // stops at the first character that is no digit, so "12 a" and "12 b" compare equal.
        return x == y ? 0 : x < y ? 1 : -1;
    }
    // Used when at least one text does not begin with a digit; case is ignored.
    int c = ::strcasecmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void CXListCtrl::SortItems(int column, bool ascending)
{
    if (column < 0 || column >= GetColumns())
        return;
    // Rows are about to change index, so whatever is open on a cell is closed first; the editor's
    // text is dropped.
    if (m_pCombo)
        CancelComboList();
    if (m_edit.IsWindow())
        EndEdit(false);
    m_nSortColumn = column;
    // The focus is followed by address, which works because m_rows itself is not rearranged until
    // the sorted rows replace it.
    const Row* selected = m_nSelected >= 0 ? &m_rows[static_cast<std::size_t>(m_nSelected)] : nullptr;
    std::vector<std::size_t> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto col = static_cast<std::size_t>(column);
    // Sorts indexes, not rows, and keeps rows with equal texts in their present order, in either
    // direction.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        int c = CompareCells(m_rows[x].texts[col], m_rows[y].texts[col]);
        return ascending ? c < 0 : c > 0;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    int newSelected = -1;
    for (std::size_t i : order) {
        if (selected == &m_rows[i])
            newSelected = static_cast<int>(sorted.size());
        // Rows have to be moved, since their cells own brushes through unique_ptr and cannot be
        // copied. The address test above still holds, as moving out of a row leaves the row object
        // in place.
        sorted.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(sorted);
    // The anchor joins the focus, because a range from the old order would mean other rows now.
    // The selected flags travel with their rows.
    m_nSelected = m_nAnchor = newSelected;
    m_nEditItem = -1;
    Invalidate();
}

bool CXListCtrl::IsDigitsText(const std::string& text)
{
    static const char* const kRefused = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`~[]{}-_=+\\|'/?>,<";
    // At least one digit is required and none of the refused characters may occur. "12.5" and
    // "10:30" pass, while "-5", "1,000" and an empty text do not.
    return text.find_first_of("0123456789") != std::string::npos &&
           text.find_first_of(kRefused) == std::string::npos;
}
