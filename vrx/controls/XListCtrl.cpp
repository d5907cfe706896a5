#include "vrx/controls/XListCtrl.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/SysColors.h"
#include "vrx/UxTheme.h"
#include "vrx/controls/XComboList.h"
#include "vrx/controls/XListText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

const UINT WM_XLISTCTRL_CHECKBOX_CLICKED = RegisterWindowMessage("WM_XLISTCTRL_CHECKBOX_CLICKED");
const UINT WM_XLISTCTRL_COMBO_SELECTION = RegisterWindowMessage("WM_XLISTCTRL_COMBO_SELECTION");
const UINT WM_XLISTCTRL_END_LABEL_EDIT = RegisterWindowMessage("WM_XLISTCTRL_END_LABEL_EDIT");

namespace {

const char* const kClassName = "XListCtrl";

constexpr UINT_PTR kTimerButton = 1; // release of the drop button, showing the list
constexpr UINT_PTR kTimerCancel = 2;
constexpr UINT_PTR kTimerAccept = 3;
constexpr UINT_PTR kTimerShow = 4;
constexpr UINT_PTR kTimerRepeat = 5; // a scroll bar button or track held down

constexpr UINT kRepeatDelayMs = 350;
constexpr UINT kRepeatMs = 50;
// Pixels between a heading and its column's edges.
constexpr int kHeadingMargin = 6;
// Pixels either side of a header divider that take the drag.
constexpr int kDividerGrip = 4;
// Pixels a click on a horizontal arrow scrolls.
constexpr int kLineWidth = 16;

Gdiplus::Color colorOf(COLORREF c)
{
    return Gdiplus::Color(GetRValue(c), GetGValue(c), GetBValue(c));
}

void frame(Gdiplus::Graphics& g, const RECT& r, COLORREF c)
{
    Gdiplus::Pen pen(colorOf(c));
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
    int x = button.left + (RectWidth(button) - 5) / 2 + shift;
    int y = button.top + (RectHeight(button) - 3) / 2 + shift;
    for (int i = 0; i < 3; ++i)
        FillSolid(g, RECT{x + i, y + i, x + 5 - i, y + i + 1}, 0x000000);
}

bool beginsWithDigit(const std::string& s)
{
    return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]));
}

} // namespace

CXListCtrl::CXListCtrl()
{
    ReadSysColors();
}

CXListCtrl::~CXListCtrl()
{
    DestroyComboList();
}

void CXListCtrl::ReadSysColors()
{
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
    HWND placeholder = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    if (!placeholder)
        return FALSE;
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
    column = std::min(column, static_cast<int>(m_columns.size()));
    m_columns.insert(m_columns.begin() + column, Column{heading, format, width});
    for (Row& row : m_rows) {
        row.texts.insert(row.texts.begin() + column, std::string());
        row.cells.insert(row.cells.begin() + column, XLISTCTRLDATA{});
        XLISTCTRLDATA& cell = row.cells[static_cast<std::size_t>(column)];
        cell.crText = m_crWindowText;
        cell.crBackground = m_crWindow;
    }
    Invalidate();
    return column;
}

int CXListCtrl::GetColumns() const
{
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
    if (!Cell(row, column))
        return {};
    return m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
}

XLISTCTRLDATA* CXListCtrl::Cell(int row, int column)
{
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
    row = std::min(row, GetItemCount());
    Row r;
    std::size_t columns = static_cast<std::size_t>(GetColumns());
    r.texts.assign(columns, std::string());
    r.texts[0] = text;
    r.cells.resize(columns);
    for (XLISTCTRLDATA& cell : r.cells)
        cell.crText = m_crWindowText, cell.crBackground = m_crWindow;
    r.cells[0].strToolTip = text;
    m_rows.insert(m_rows.begin() + row, std::move(r));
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
    if (m_pCombo && m_nComboItem == row)
        DestroyComboList();
    if (m_edit.IsWindow() && m_nEditItem == row)
        EndEdit(false);
    m_rows.erase(m_rows.begin() + row);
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
    UpdateScrollBars();
    Invalidate();
}

// --- cell setters -------------------------------------------------------

int CXListCtrl::SetCellText(int row, int column, const std::string& text)
{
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
    if (text)
        m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)] = text;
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
    cell->nCheckedState = std::clamp(state, -1, 2);
    UpdateHeaderCheck(column);
    RedrawCell(row, column);
    return 1;
}

int CXListCtrl::GetCellCheck(int row, int column) const
{
    const XLISTCTRLDATA* cell = Cell(row, column);
    return cell ? cell->nCheckedState : -1;
}

int CXListCtrl::SetCellDropList(int row, int column, BOOL enable, const std::vector<std::string>* strings,
                                int listHeight, int initialSel, COLORREF textColour, COLORREF backColour, int reserved)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell)
        return 0;
    int count = strings ? static_cast<int>(strings->size()) : 0;
    if (listHeight <= 0)
        listHeight = count;
    if (initialSel < 0 || initialSel >= count)
        initialSel = 0;
    cell->bDropList = enable ? 1 : 0;
    cell->nReserved = reserved;
    if (enable) {
        cell->psa = strings;
        cell->nComboListHeight = listHeight;
        cell->nInitialComboSel = initialSel;
        cell->nCurrentComboSel = initialSel;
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
    m_nAnchor = row;
    m_nEditItem = row;
    const bool wasSelected = m_rows[static_cast<std::size_t>(row)].selected;
    for (int r = 0; r < GetItemCount(); ++r)
        if (r != row && m_rows[static_cast<std::size_t>(r)].selected) {
            m_rows[static_cast<std::size_t>(r)].selected = false;
            RedrawRow(r);
        }
    m_rows[static_cast<std::size_t>(row)].selected = true;
    if (makeVisible)
        EnsureVisible(row);
    if (old != row)
        RedrawRow(old);
    if (old != row || !wasSelected)
        RedrawRow(row);
    return 1;
}

int CXListCtrl::GetSelectedRow() const
{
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
    if (selected && !m_bMultiSelect)
        return SelectRow(row, FALSE);
    m_rows[static_cast<std::size_t>(row)].selected = selected != FALSE;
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
    const int anchor = m_nAnchor >= 0 && m_nAnchor < GetItemCount() ? m_nAnchor : row;
    const int low = std::min(anchor, row), high = std::max(anchor, row);
    for (int r = 0; r < GetItemCount(); ++r) {
        const bool inside = r >= low && r <= high;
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
    UpdateScrollBars();
    topRow = std::clamp(topRow, 0, m_vBar.GetMaxPos());
    scrollX = std::clamp(scrollX, 0, m_hBar.GetMaxPos());
    if (topRow == GetTopRow() && scrollX == GetScrollX())
        return;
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
    if (IsWindow())
        GetClientRect(&client);
    constexpr int bar = CXListScrollBar::kThickness;
    int contentWidth = 0;
    for (const Column& column : m_columns)
        contentWidth += column.width;
    const int contentHeight = GetItemCount() * RowHeight();
    bool vertical = false, horizontal = false;
    for (int round = 0; round < 2; ++round) {
        const int bodyHeight = RectHeight(client) - HeaderHeight() - (horizontal ? bar : 0);
        const int bodyWidth = RectWidth(client) - (vertical ? bar : 0);
        vertical = contentHeight > bodyHeight && RectHeight(client) > 0;
        horizontal = contentWidth > bodyWidth && RectWidth(client) > 0;
    }
    const RECT body = RECT{0, HeaderHeight(), client.right - (vertical ? bar : 0), client.bottom - (horizontal ? bar : 0)};
    m_vBar.SetRect(vertical ? RECT{client.right - bar, 0, client.right, body.bottom} : RECT{0, 0, 0, 0});
    m_vBar.SetRange(GetItemCount(), std::max(static_cast<int>(RectHeight(body)) / RowHeight(), 1));
    m_hBar.SetRect(horizontal ? RECT{0, client.bottom - bar, body.right, client.bottom} : RECT{0, 0, 0, 0});
    m_hBar.SetRange(contentWidth, std::max(static_cast<int>(RectWidth(body)), 0));
}

RECT CXListCtrl::BodyRect() const
{
    RECT client{0, 0, 0, 0};
    if (IsWindow())
        GetClientRect(&client);
    return RECT{0, HeaderHeight(), m_vBar.IsShown() ? m_vBar.GetRect().left : client.right,
                m_hBar.IsShown() ? m_hBar.GetRect().top : client.bottom};
}

int CXListCtrl::RowHeight() const
{
    return std::max(CXListText::FontHeight(m_hWnd) + 8, 18);
}

int CXListCtrl::HeaderHeight() const
{
    return m_columns.empty() || (GetStyle() & LVS_NOCOLUMNHEADER) ? 0 : RowHeight() + 4;
}

RECT CXListCtrl::GetHeaderRect(int column) const
{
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
    if (m_columns.empty())
        GetClientRect(&r);
    r.top = HeaderHeight() + (row - GetTopRow()) * RowHeight();
    r.bottom = r.top + RowHeight();
    return r;
}

void CXListCtrl::RedrawCell(int row, int column)
{
    if (!Cell(row, column) || !IsWindow())
        return;
    RECT r = GetCellRect(row, column);
    InvalidateRect(&r, TRUE);
    UpdateWindow();
}

int CXListCtrl::RowAt(POINT p) const
{
    const RECT body = BodyRect();
    if (!PtInRect(&body, p))
        return -1;
    int row = GetTopRow() + (p.y - HeaderHeight()) / RowHeight();
    return row < GetItemCount() ? row : -1;
}

int CXListCtrl::ColumnAt(int x) const
{
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        RECT r = GetHeaderRect(c);
        if (x >= r.left && x < r.right)
            return c;
    }
    return -1;
}

// --- messages to the parent, header checks ---------------------------------

void CXListCtrl::Notify(UINT message, int row, int column)
{
    HWND parent = ::GetParent(m_hWnd);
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
    if (GetHeaderCheck(column) <= 0)
        return;
    bool all = std::all_of(m_rows.begin(), m_rows.end(), [column](const Row& r) {
        return r.cells[static_cast<std::size_t>(column)].nCheckedState > 0;
    });
    SetHeaderCheck(column, all ? 2 : 1);
}

void CXListCtrl::OnHeaderClick(int column)
{
    m_bSortAscending = column == m_nSortColumn ? !m_bSortAscending : true;
    SortItems(column, m_bSortAscending);
    int before = GetHeaderCheck(column);
    if (before <= 0)
        return;
    SetHeaderCheck(column, before == 1 ? 2 : 1);
    for (int row = 0; row < GetItemCount(); ++row) {
        XLISTCTRLDATA* cell = Cell(row, column);
        if (cell->nCheckedState == -1)
            continue;
        cell->nCheckedState = before == 1 ? 1 : 0;
        RedrawCell(row, column);
    }
}

// --- sorting and edit rules ------------------------------------------------

int CXListCtrl::CompareCells(const std::string& a, const std::string& b)
{
    if (beginsWithDigit(a) && beginsWithDigit(b)) {
        long long x = std::atoll(a.c_str()), y = std::atoll(b.c_str());
        return x == y ? 0 : x < y ? 1 : -1;
    }
    int c = ::strcasecmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

void CXListCtrl::SortItems(int column, bool ascending)
{
    if (column < 0 || column >= GetColumns())
        return;
    if (m_pCombo)
        CancelComboList();
    if (m_edit.IsWindow())
        EndEdit(false);
    m_nSortColumn = column;
    const Row* selected = m_nSelected >= 0 ? &m_rows[static_cast<std::size_t>(m_nSelected)] : nullptr;
    std::vector<std::size_t> order(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto col = static_cast<std::size_t>(column);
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
        sorted.push_back(std::move(m_rows[i]));
    }
    m_rows = std::move(sorted);
    m_nSelected = m_nAnchor = newSelected;
    m_nEditItem = -1;
    Invalidate();
}

bool CXListCtrl::IsDigitsText(const std::string& text)
{
    static const char* const kRefused = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ`~[]{}-_=+\\|'/?>,<";
    return text.find_first_of("0123456789") != std::string::npos &&
           text.find_first_of(kRefused) == std::string::npos;
}

// --- mouse, keys, timers ---------------------------------------------------

void CXListCtrl::OnLButtonDown(POINT p, WPARAM keys)
{
    if (m_edit.IsWindow())
        EndEdit(true);
    UpdateScrollBars();
    for (CXListScrollBar* bar : {&m_vBar, &m_hBar})
        if (bar->IsShown() && PtInRect(&bar->GetRect(), p)) {
            if (m_pCombo)
                CancelComboList();
            PressScrollBar(*bar, p);
            return;
        }
    const RECT body = BodyRect();
    if (p.x >= body.right || p.y >= body.bottom)
        return; // the corner between the two bars
    if (p.y < HeaderHeight()) {
        if (m_pCombo)
            CancelComboList();
        if (int divider = DividerAt(p); divider >= 0) {
            BeginColumnSizing(divider, p);
            return;
        }
        int column = ColumnAt(p.x);
        if (column >= 0)
            OnHeaderClick(column);
        return;
    }
    int row = RowAt(p);
    if (row < 0) {
        if (m_pCombo)
            CancelComboList();
        return;
    }
    if (!m_rows[static_cast<std::size_t>(row)].cells[0].bEnabled)
        return;
    int column = ColumnAt(p.x);
    if (column < 0) {
        if (m_pCombo)
            CancelComboList();
        return;
    }
    if (m_bMultiSelect && (keys & (MK_CONTROL | MK_SHIFT))) {
        if (m_pCombo)
            CancelComboList();
        if (keys & MK_SHIFT) {
            ExtendSelection(row);
        } else {
            SetRowSelected(row, !IsRowSelected(row));
            m_nSelected = m_nAnchor = row;
        }
        return;
    }
    bool sameEditCell = row == m_nEditItem && column == m_nEditSubItem;
    SelectRow(row, FALSE);
    XLISTCTRLDATA* cell = Cell(row, column);
    if (cell->nCheckedState == 0 || cell->nCheckedState == 1) {
        cell->nCheckedState = cell->nCheckedState ? 0 : 1;
        RedrawCell(row, column);
        Notify(WM_XLISTCTRL_CHECKBOX_CLICKED, row, column);
        UpdateHeaderCheck(column);
        return;
    }
    if (cell->bDropList) {
        if (m_pCombo)
            DestroyComboList();
        RECT r = GetCellRect(row, column);
        if (p.x >= r.right - RectHeight(r)) {
            cell->bDropButtonPressed = 1;
            m_nComboItem = row;
            m_nComboSubItem = column;
            m_bComboIsClicked = true;
            m_mouse = p;
            RedrawCell(row, column);
            OpenComboList(row, column);
            SetTimer(kTimerButton, 100);
        }
        return;
    }
    if (m_pCombo)
        CancelComboList();
    if (!cell->bEditable)
        return;
    if (sameEditCell) {
        BeginEdit(row, column);
        return;
    }
    m_nEditItem = row;
    m_nEditSubItem = column;
    m_bEditDigitsOnly = cell->bDigitsOnly;
}

// --- scroll bars and column dividers ----------------------------------------

void CXListCtrl::PressScrollBar(CXListScrollBar& bar, POINT p)
{
    m_pressedPart = bar.HitTest(p);
    if (m_pressedPart == CXListScrollBar::None)
        return;
    m_pPressedBar = &bar;
    m_mouse = p;
    ::SetCapture(m_hWnd);
    if (m_pressedPart == CXListScrollBar::Thumb) {
        bar.BeginDrag(p);
    } else {
        StepScrollBar();
        SetTimer(kTimerRepeat, kRepeatDelayMs);
    }
    InvalidateRect(&bar.GetRect(), FALSE);
}

// One step of the part held down, while the pointer stays on it.
void CXListCtrl::StepScrollBar()
{
    CXListScrollBar* bar = m_pPressedBar;
    if (!bar || bar->HitTest(m_mouse) != m_pressedPart)
        return;
    const int line = bar == &m_vBar ? 1 : kLineWidth;
    const int page = std::max(bar->GetPage(), 1);
    int delta = 0;
    switch (m_pressedPart) {
    case CXListScrollBar::LineBack: delta = -line; break;
    case CXListScrollBar::LineForward: delta = line; break;
    case CXListScrollBar::PageBack: delta = -page; break;
    case CXListScrollBar::PageForward: delta = page; break;
    default: return;
    }
    if (bar == &m_vBar)
        ScrollTo(GetTopRow() + delta, GetScrollX());
    else
        ScrollTo(GetTopRow(), GetScrollX() + delta);
}

void CXListCtrl::ReleaseScrollBar()
{
    KillTimer(kTimerRepeat);
    if (m_pPressedBar)
        InvalidateRect(&m_pPressedBar->GetRect(), FALSE);
    m_pPressedBar = nullptr;
    m_pressedPart = CXListScrollBar::None;
    ::ReleaseCapture();
}

int CXListCtrl::DividerAt(POINT p) const
{
    if (p.y < 0 || p.y >= HeaderHeight() || p.x >= BodyRect().right)
        return -1;
    // From the right: a column sized to nothing leaves its divider on top
    // of the one before, and the drag widens it again.
    for (int c = static_cast<int>(m_columns.size()) - 1; c >= 0; --c)
        if (std::abs(p.x - GetHeaderRect(c).right) <= kDividerGrip)
            return c;
    return -1;
}

void CXListCtrl::BeginColumnSizing(int column, POINT p)
{
    m_nSizingColumn = column;
    m_nSizingGrip = p.x - GetHeaderRect(column).right;
    ::SetCapture(m_hWnd);
    ShowSizingCursor(true);
}

void CXListCtrl::ShowSizingCursor(bool on)
{
    if (on == m_bSizingCursor)
        return;
    m_bSizingCursor = on;
    SetWindowCursor(m_hWnd, on ? LoadSystemCursor(IDC_SIZEWE) : nullptr);
}

void CXListCtrl::OnLButtonUp(POINT p)
{
    m_mouse = p;
    if (m_nSizingColumn >= 0) {
        m_nSizingColumn = -1;
        ::ReleaseCapture();
        ShowSizingCursor(DividerAt(p) >= 0);
        return;
    }
    if (m_pPressedBar) {
        ReleaseScrollBar();
        return;
    }
    if (m_bComboIsClicked)
        ReleaseDropButton();
}

void CXListCtrl::OnMouseMove(POINT p)
{
    m_mouse = p;
    if (m_nSizingColumn >= 0) {
        const RECT header = GetHeaderRect(m_nSizingColumn);
        m_columns[static_cast<std::size_t>(m_nSizingColumn)].width =
            std::max(static_cast<int>(p.x - m_nSizingGrip - header.left), 0);
        Invalidate();
        return;
    }
    if (m_pPressedBar) {
        if (m_pressedPart == CXListScrollBar::Thumb) {
            const int pos = m_pPressedBar->DragPos(p);
            if (m_pPressedBar == &m_vBar)
                ScrollTo(pos, GetScrollX());
            else
                ScrollTo(GetTopRow(), pos);
        }
        return;
    }
    ShowSizingCursor(DividerAt(p) >= 0);
    if (!m_bToolTips)
        return;
    int row = RowAt(p), column = ColumnAt(p.x);
    std::string tip = GetCellToolTip(row, column).substr(0, 80);
    if (tip == m_strToolTip)
        return;
    m_strToolTip = tip;
    if (WindowPeer* peer = GetWindowPeer(m_hWnd))
        peer->SetToolTip(tip, -1, 5000);
}

bool CXListCtrl::OnKeyDown(WPARAM key)
{
    // The drop-down list never takes the keyboard of its own: its keys
    // reach it here, as the list's focus losses do.
    if (m_pCombo)
        return m_pCombo->SendMessage(WM_KEYDOWN, key, 0) != 0;
    int count = GetItemCount();
    if (!count)
        return false;
    int row = m_nSelected < 0 ? 0 : m_nSelected;
    switch (key) {
    case VK_UP: row -= 1; break;
    case VK_DOWN: row += 1; break;
    case VK_HOME: row = 0; break;
    case VK_END: row = count - 1; break;
    case VK_PRIOR:
        // To the first row shown, or a page up from there.
        row = row > GetTopRow() ? GetTopRow() : row - std::max(GetVisibleRows() - 1, 1);
        break;
    case VK_NEXT: {
        const int last = GetTopRow() + GetVisibleRows() - 1;
        row = row < last ? last : row + std::max(GetVisibleRows() - 1, 1);
        break;
    }
    default: return false;
    }
    row = std::clamp(row, 0, count - 1);
    if (m_bMultiSelect && GetKeyState(VK_SHIFT) < 0) {
        ExtendSelection(row);
        EnsureVisible(row);
    } else {
        SelectRow(row, TRUE);
    }
    return true;
}

void CXListCtrl::ReleaseDropButton()
{
    XLISTCTRLDATA* cell = Cell(m_nComboItem, m_nComboSubItem);
    if (cell && cell->bDropButtonPressed) {
        cell->bDropButtonPressed = 0;
        RedrawCell(m_nComboItem, m_nComboSubItem);
    }
    m_bComboIsClicked = false;
}

void CXListCtrl::OnTimer(UINT_PTR id)
{
    XLISTCTRLDATA* cell = Cell(m_nComboItem, m_nComboSubItem);
    switch (id) {
    case kTimerButton: {
        RECT r = GetCellRect(m_nComboItem, m_nComboSubItem);
        RECT button{r.right - RectHeight(r), r.top, r.right, r.bottom};
        if (m_bComboIsClicked) {
            if (!PtInRect(&button, m_mouse))
                ReleaseDropButton();
            return;
        }
        KillTimer(kTimerButton);
        if (m_pCombo)
            m_pCombo->Show();
        return;
    }
    case kTimerCancel:
        KillTimer(kTimerCancel);
        DestroyComboList();
        return;
    case kTimerAccept:
        KillTimer(kTimerAccept);
        if (m_pCombo && cell && m_pCombo->GetCurSel() >= 0) {
            int sel = m_pCombo->GetCurSel();
            cell->nCurrentComboSel = sel;
            SetCellText(m_nComboItem, m_nComboSubItem, m_pCombo->GetText(sel));
            Notify(WM_XLISTCTRL_COMBO_SELECTION, m_nComboItem, m_nComboSubItem);
        }
        DestroyComboList();
        return;
    case kTimerRepeat:
        SetTimer(kTimerRepeat, kRepeatMs);
        StepScrollBar();
        return;
    case kTimerShow:
        KillTimer(kTimerShow);
        if (m_pCombo && m_pCombo->GetCurSel() >= 0)
            SetCellText(m_nComboItem, m_nComboSubItem, m_pCombo->GetText(m_pCombo->GetCurSel()));
        return;
    }
}

// --- drop-down list -------------------------------------------------------

void CXListCtrl::OpenComboList(int row, int column)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell || m_pCombo)
        return;
    m_pCombo = std::make_unique<CXComboList>();
    RECT r = GetCellRect(row, column);
    if (!m_pCombo->Create(this, -1, cell->nComboListHeight, r)) {
        m_pCombo.reset();
        return;
    }
    if (cell->psa)
        for (const std::string& s : *cell->psa)
            if (!s.empty())
                m_pCombo->AddString(s);
    int sel = cell->nCurrentComboSel;
    if (sel < 0 || sel >= m_pCombo->GetCount())
        sel = 0;
    m_pCombo->SetCurSel(sel);
    m_strInitialString = m_pCombo->GetText(sel);
    m_pCombo->Show();
}

void CXListCtrl::CancelComboList()
{
    KillTimer(kTimerButton);
    SetTimer(kTimerCancel, 50);
    if (m_pCombo)
        SetCellText(m_nComboItem, m_nComboSubItem, m_strInitialString);
}

void CXListCtrl::DestroyComboList()
{
    KillTimer(kTimerButton);
    ReleaseDropButton();
    if (m_pCombo) {
        m_pCombo->DestroyWindow();
        m_pCombo.reset();
    }
}

// --- in-place edit --------------------------------------------------------

void CXListCtrl::EditCell(int row, int column)
{
    const XLISTCTRLDATA* cell = Cell(row, column);
    if (!cell || !cell->bEditable)
        return;
    EndEdit(true);
    m_bEditDigitsOnly = cell->bDigitsOnly;
    BeginEdit(row, column);
}

void CXListCtrl::BeginEdit(int row, int column)
{
    RECT r = GetCellRect(row, column);
    r.left += 2;
    if (!m_edit.Create(this, r, GetItemText(row, column)))
        return;
    m_nEditItem = row;
    m_nEditSubItem = column;
}

void CXListCtrl::EndEdit(bool accept)
{
    if (!m_edit.IsWindow())
        return;
    std::string text = m_edit.GetText();
    m_edit.DestroyWindow();
    int row = m_nEditItem, column = m_nEditSubItem;
    m_nEditItem = m_nEditSubItem = -1;
    if (!accept || (m_bEditDigitsOnly && !IsDigitsText(text)))
        return;
    SetCellText(row, column, text);
    Notify(WM_XLISTCTRL_END_LABEL_EDIT, row, column);
}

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
        if (check > 0) {
            int side = RectHeight(r) - 8;
            RECT box{label.left, r.top + 4, label.left + side, r.top + 4 + side};
            CUxTheme::DrawFrameControl(DFCS_BUTTONCHECK | (check == 2 ? DFCS_CHECKED : 0), m_hWnd, g.GetHDC(), box,
                                       DFC_BUTTON, nullptr);
            label.left = box.right + 4;
        }
        std::string heading = m_columns[static_cast<std::size_t>(c)].heading;
        FitTextWithEllipsis(label, text.Measure(), heading);
        text.Draw(label, heading, m_crBtnText, m_columns[static_cast<std::size_t>(c)].format);
    }
}

// The fit of a text leaves a pixel to its right.
void CXListCtrl::WidenToHeadings(CXListText& text)
{
    for (Column& column : m_columns)
        column.width = std::max(column.width, text.Width(column.heading) + 2 * kHeadingMargin + 1);
}

void CXListCtrl::PaintDropCell(Gdiplus::Graphics& g, CXListText& text, int row, int column, RECT r, COLORREF back)
{
    XLISTCTRLDATA* cell = Cell(row, column);
    bool enabled = IsWindowEnabled();
    frame(g, r, m_crBtnShadow);
    FillSolid(g, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, enabled ? back : m_crBtnFace);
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
    std::string& cellText = m_rows[static_cast<std::size_t>(row)].texts[static_cast<std::size_t>(column)];
    int count = cell->psa ? static_cast<int>(cell->psa->size()) : 0;
    if (cellText.empty() && cell->nInitialComboSel >= 0 && cell->nInitialComboSel < count)
        cellText = (*cell->psa)[static_cast<std::size_t>(cell->nInitialComboSel)];
    RECT label{r.left + 2, r.top, button.left, r.bottom};
    std::string shown = cellText;
    if (cell->bPathEllipsis)
        CompactPathToFit(label, text.Measure(), shown);
    else
        FitTextWithEllipsis(label, text.Measure(), shown);
    text.Draw(label, shown, enabled ? m_crHighLightText : m_crGrayText, HDF_LEFT);
}

void CXListCtrl::PaintCell(Gdiplus::Graphics& g, CXListText& text, HDC hdc, int row, int column)
{
    const Row& rowData = m_rows[static_cast<std::size_t>(row)];
    const XLISTCTRLDATA& cell = rowData.cells[static_cast<std::size_t>(column)];
    bool enabled = IsWindowEnabled();
    bool rowEnabled = rowData.cells[0].bEnabled != 0;
    COLORREF fore = enabled ? (rowEnabled ? cell.crText : m_crGrayText) : m_crWindowText;
    COLORREF back = enabled ? cell.crBackground : m_crBtnFace;
    bool selected = rowData.selected && ((m_exStyle & LVS_EX_FULLROWSELECT) || column == 0);
    if (selected) {
        fore = m_crSelectedText == static_cast<COLORREF>(-1) ? m_crHighLightText : m_crSelectedText;
        back = m_crSelectedBack == static_cast<COLORREF>(-1) ? m_crHighLight : m_crSelectedBack;
    }
    RECT r = GetCellRect(row, column);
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
            bar.right = bar.left + RectWidth(inner) * std::min(cell.nProgressPercent, 100) / 100;
            FillSolid(g, bar, m_crHighLight);
            if (cell.bShowProgressMessage) {
                char label[128];
                const char* format = cell.strProgressText.empty() ? "%d%%" : cell.strProgressText.c_str();
                std::snprintf(label, sizeof label, format, cell.nProgressPercent);
                // The background colour over the bar, the text colour beyond it.
                const RECT beyond{bar.right, inner.top, inner.right, inner.bottom};
                text.Draw(inner, label, back, HDF_CENTER, &bar);
                text.Draw(inner, label, fore, HDF_CENTER, &beyond);
            }
        }
        return;
    }
    if (cell.bDropList && rowEnabled && row == m_nSelected) {
        PaintDropCell(g, text, row, column, r, back);
        return;
    }
    RECT label{r.left + 4, r.top, r.right - 2, r.bottom};
    if (cell.nCheckedState != -1 && !cell.bDropList) {
        int side = RectHeight(r);
        RECT box{r.left + (RectWidth(r) - side) / 2, r.top, 0, r.bottom};
        if (!cellText.empty())
            box.left = r.left + 9;
        box.right = box.left + side;
        RECT inset{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
        UINT state = DFCS_BUTTONCHECK | (cell.nCheckedState > 0 ? DFCS_CHECKED : 0) |
                     (cell.nCheckedState == 2 ? DFCS_PUSHED | DFCS_FLAT : 0) | (rowEnabled ? 0 : DFCS_INACTIVE);
        CUxTheme::DrawFrameControl(state, m_hWnd, hdc, inset, DFC_BUTTON, &r);
        label.left = box.right + 4;
    }
    if (cell.pFillBrush) {
        g.FillRectangle(cell.pFillBrush.get(), r.left, r.top, RectWidth(r), RectHeight(r));
        return;
    }
    std::string shown = cellText;
    if (cell.bPathEllipsis)
        CompactPathToFit(label, text.Measure(), shown);
    else
        FitTextWithEllipsis(label, text.Measure(), shown);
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
    if (m_bHeadingsWhole)
        WidenToHeadings(text);
    UpdateScrollBars();
    FillSolid(g, client, IsWindowEnabled() ? m_crWindow : m_crBtnFace);
    PaintHeader(g, text);
    const RECT body = BodyRect();
    for (int row = GetTopRow(); row < GetItemCount(); ++row) {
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
    m_vBar.Paint(g, m_pPressedBar == &m_vBar ? m_pressedPart : CXListScrollBar::None);
    m_hBar.Paint(g, m_pPressedBar == &m_hBar ? m_pressedPart : CXListScrollBar::None);
    if (m_vBar.IsShown() && m_hBar.IsShown())
        FillSolid(g, RECT{m_vBar.GetRect().left, m_hBar.GetRect().top, m_vBar.GetRect().right, m_hBar.GetRect().bottom},
                  m_crBtnFace);
}

BOOL CXListCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    if (message == WM_XCOMBOLIST_VK_RETURN || message == WM_XCOMBOLIST_LBUTTONUP) {
        KillTimer(kTimerButton);
        SetTimer(kTimerAccept, 50);
        return TRUE;
    }
    if (message == WM_XCOMBOLIST_VK_ESCAPE) {
        CancelComboList();
        return TRUE;
    }
    if (message == WM_XCOMBOLIST_KEYDOWN) {
        SetTimer(kTimerShow, 50);
        return TRUE;
    }
    if (message == WM_XLISTEDIT_END) {
        EndEdit(wParam != 0);
        SetFocus();
        return TRUE;
    }
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_LBUTTONDOWN:
        SetFocus();
        OnLButtonDown(PointOfMouseMessage(lParam), wParam);
        return TRUE;
    case WM_LBUTTONUP:
        OnLButtonUp(PointOfMouseMessage(lParam));
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(PointOfMouseMessage(lParam));
        return TRUE;
    case WM_MOUSEWHEEL:
        Scroll(-static_cast<short>(HIWORD(static_cast<DWORD>(wParam))) / 40);
        return TRUE;
    case WM_KEYDOWN:
        *result = OnKeyDown(wParam) ? 1 : 0;
        return TRUE;
    case WM_GETDLGCODE:
        // While the drop-down list is open, Enter and Esc are its own.
        *result = m_pCombo ? DLGC_WANTALLKEYS : 0;
        return TRUE;
    case WM_TIMER:
        OnTimer(wParam);
        return TRUE;
    case WM_SIZE:
        if (m_edit.IsWindow())
            EndEdit(true);
        UpdateScrollBars();
        Invalidate();
        return FALSE;
    case WM_KILLFOCUS:
        // The drop-down list's keyboard is the list's: it loses it too.
        if (m_pCombo)
            m_pCombo->SendMessage(WM_KILLFOCUS);
        return FALSE;
    case WM_SYSCOLORCHANGE:
        ReadSysColors();
        Invalidate();
        return TRUE;
    case WM_DESTROY:
        DestroyComboList();
        m_rows.clear();
        return FALSE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
