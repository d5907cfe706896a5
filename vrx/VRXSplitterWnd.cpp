/*
 * Lays out two panes along one axis with a gap between them, and finds the window of a pane by its
 * control id: the child that carries the id of cell i is the one RecalcLayout places there.
 * Switching views and hiding panes therefore work by exchanging ids and laying out again. Dragging
 * the bar changes only the ideal size of the first pane and lays out again. A persistent splitter
 * writes its sizes to the profile when its window is destroyed.
 */
#include "vrx/VRXSplitterWnd.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "platform/win/Profile.h"
#include "vrx/VRXVisualManager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSplitterClass = "VRXSplitterWnd";

} // namespace

// Later choices override earlier ones: thinBorder goes before customLayout, and noGaps zeroes the
// sizes whatever the others say. That also ends the pane frames in Paint, which need a border
// above 0.
CVRXSplitterWnd::CVRXSplitterWnd(BOOL customLayout, BOOL persist, int paneSet, BOOL thinBorder, BOOL noGaps)
    : m_bCustomLayout(customLayout || thinBorder), m_bPersist(persist), m_paneSet(paneSet)
{
    // Without a layout of its own the splitter keeps the plain bar sizes.
    m_sizes = Sizes{6, 6, 2};
    if (thinBorder)
        m_sizes = Sizes{2, 1, 0};
    else if (customLayout)
        m_sizes = Sizes{5, 5, 1};
    if (noGaps)
        m_sizes = Sizes{0, 0, 0};
}

// The window is destroyed here, while the object is still a CVRXSplitterWnd, so that WM_DESTROY
// reaches this class's OnWndMsg and the sizes can be saved.
CVRXSplitterWnd::~CVRXSplitterWnd()
{
    // The views are children of the splitter: they go with its window.
    if (IsWindow())
        DestroyWindow();
}

BOOL CVRXSplitterWnd::CreateSplit(CWnd* parent, const ViewFactory& first, const ViewFactory& second, BOOL sideBySide,
                                  UINT id)
{
    // Set before the views are made, since their ids from CellId depend on it: 1 counts the cells
    // as columns, 0 as rows.
    m_orientation = sideBySide ? 1 : 0;
    RECT rect{0, 0, 0, 0};
    if (parent)
        parent->GetClientRect(&rect);
    CreateEx(0, kSplitterClass, "", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id);
    const ViewFactory* makers[2] = {&first, &second};
    for (int p = 0; p < 2; ++p) {
        if (!*makers[p])
            continue;
        std::unique_ptr<CWnd> view = (*makers[p])(this, CellId(p), RECT{0, 0, 100, 100});
        // A factory that returns null is treated like an empty one: the pane stays without a view
        // and its m_current stays -1.
        if (!view)
            continue;
        m_views[p].push_back(std::move(view));
        m_current[p] = 0;
    }
    RecalcLayout();
    return TRUE;
}

// Cell 1 has the id 0xE900 + 1 = 0xE901 side by side, and 0xE900 + 16 = 0xE910 one above the
// other.
UINT CVRXSplitterWnd::CellId(int index) const
{
    return m_orientation ? IdFromRowCol(0, index) : IdFromRowCol(index, 0);
}

HWND CVRXSplitterWnd::WindowOfCell(int index) const
{
    return ::GetDlgItem(m_hWnd, static_cast<int>(CellId(index)));
}

CWnd* CVRXSplitterWnd::GetView(int pane, int index) const
{
    const auto& list = m_views[pane & 1];
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)].get()
                                                                : nullptr;
}

// Goes by the cell and not by the pane: while pane 0 is hidden, the window of pane 1 sits in cell
// 0 and is the one returned.
CWnd* CVRXSplitterWnd::GetFirstPane() const
{
    return CWnd::FromHandle(WindowOfCell(0));
}

CWnd* CVRXSplitterWnd::GetSecondPane() const
{
    return CWnd::FromHandle(WindowOfCell(1));
}

int CVRXSplitterWnd::AddView(int pane, const ViewFactory& make)
{
    pane &= 1;
    // Made first, so that a view that cannot be made leaves the shown one.
    std::unique_ptr<CWnd> view = make ? make(this, 0, RECT{0, 0, 10, 10}) : nullptr;
    if (!view || !view->IsWindow())
        return -1;
    // The shown view gives up the cell id before the new one takes it. With the id on two
    // children, WindowOfCell could find the wrong one.
    if (HWND shown = WindowOfCell(pane)) {
        ::ShowWindow(shown, SW_HIDE);
        ::SetWindowLongPtr(shown, GWLP_ID, 0);
    }
    m_views[pane].push_back(std::move(view));
    int index = static_cast<int>(m_views[pane].size()) - 1;
    m_current[pane] = index;
    CWnd* added = m_views[pane].back().get();
    ::SetWindowLongPtr(added->m_hWnd, GWLP_ID, CellId(pane));
    added->ShowWindow(SW_SHOW);
    RecalcLayout();
    Invalidate();
    UpdateWindow();
    return index;
}

void CVRXSplitterWnd::ShowView(int index, int pane)
{
    pane &= 1;
    const int count = static_cast<int>(m_views[pane].size());
    if (index == m_current[pane] || count == 0)
        return;
    // With three views and view 2 shown, 2 + 1 reaches the count and the index becomes 0. A pane
    // with a single view wraps to that same view.
    if (index == -1)
        index = m_current[pane] + 1 >= count ? 0 : m_current[pane] + 1;
    CWnd* view = GetView(pane, index);
    if (!view)
        return;
    const int hidden = m_orientation ? m_hiddenCol : m_hiddenRow;
    // With pane 0 hidden, pane 1 has moved up to cell 0, so its views are exchanged there.
    const int cell = hidden == 0 ? 0 : pane;
    if (HWND shown = WindowOfCell(cell)) {
        ::ShowWindow(shown, SW_HIDE);
        ::SetWindowLongPtr(shown, GWLP_ID, 0);
    }
    ::SetWindowLongPtr(view->m_hWnd, GWLP_ID, CellId(cell));
    view->ShowWindow(SW_SHOW);
    m_current[pane] = index;
    RecalcLayout();
}

// Only stores the values; they show at the next RecalcLayout.
void CVRXSplitterWnd::SetPaneIdeal(int i, int ideal, int minimum)
{
    m_info[i & 1].ideal = ideal;
    m_info[i & 1].min = minimum;
}

void CVRXSplitterWnd::HideColumn(int col)
{
    if (m_orientation && m_hiddenCol == -1) {
        // Stored before m_hiddenCol is set, because StorePaneSizes does nothing while a pane is
        // hidden.
        StorePaneSizes();
        m_hiddenCol = col;
        HideAlongSplit(col);
    }
}

void CVRXSplitterWnd::HideRow(int row)
{
    if (!m_orientation && m_hiddenRow == -1) {
        StorePaneSizes();
        m_hiddenRow = row;
        HideAlongSplit(row);
    }
}

void CVRXSplitterWnd::ShowColumn()
{
    if (m_orientation && m_hiddenCol != -1)
        ShowAlongSplit();
}

void CVRXSplitterWnd::ShowRow()
{
    if (!m_orientation && m_hiddenRow != -1)
        ShowAlongSplit();
}

// Pane k is parked one past the last cell; the panes after it move up.
void CVRXSplitterWnd::HideAlongSplit(int k)
{
    if (k < 0 || k >= m_count)
        return;
    // Hiding pane 0 of two gives its window the id of cell 2 and the window of cell 1 the id of
    // cell 0. Parking comes first, so that the id of cell k is free when the next window moves
    // into it.
    if (HWND parked = WindowOfCell(k)) {
        ::ShowWindow(parked, SW_HIDE);
        ::SetWindowLongPtr(parked, GWLP_ID, CellId(m_count));
    }
    for (int i = k + 1; i < m_count; ++i)
        if (HWND moved = WindowOfCell(i))
            ::SetWindowLongPtr(moved, GWLP_ID, CellId(i - 1));
    // The slot that falls free keeps the size of the hidden pane; the layout below writes only the
    // slots of visible panes.
    m_info[m_count - 1].cur = m_info[k].cur;
    --m_count;
    RecalcLayout();
}

void CVRXSplitterWnd::ShowAlongSplit()
{
    int& hidden = m_orientation ? m_hiddenCol : m_hiddenRow;
    const int k = hidden;
    hidden = -1;
    ++m_count;
    // The count is raised first, so that m_count names the cell in which HideAlongSplit parked the
    // window: cell 2 for two panes.
    HWND parked = WindowOfCell(m_count);
    // Runs from the last cell down, so that each id is free before a window takes it. With pane 0
    // hidden, the window of cell 0 moves to cell 1 and the parked one then takes cell 0.
    for (int i = m_count - 2; i >= k; --i)
        if (HWND moved = WindowOfCell(i))
            ::SetWindowLongPtr(moved, GWLP_ID, CellId(i + 1));
    if (parked) {
        ::SetWindowLongPtr(parked, GWLP_ID, CellId(k));
        ::ShowWindow(parked, SW_SHOWNOACTIVATE);
    }
    RecalcLayout();
}

// While one pane is hidden, asking for the other does nothing, so one pane stays visible.
void CVRXSplitterWnd::TogglePane(int index)
{
    int hidden = m_orientation ? m_hiddenCol : m_hiddenRow;
    if (hidden == -1)
        m_orientation ? HideColumn(index) : HideRow(index);
    else if (hidden == index)
        m_orientation ? ShowColumn() : ShowRow();
}

// For pane set 3, selector -1 gives "Panes_3" and selector 1 gives "Panes_3_1".
std::string CVRXSplitterWnd::KeyOf(int selector) const
{
    std::string key = "Panes_" + std::to_string(m_paneSet);
    if (selector == 0 || selector == 1)
        key += "_" + std::to_string(selector);
    return key;
}

// The text holds hidden column, size 0, hidden row, size 1. Side by side, "0 200 -1 300" sets the
// ideal sizes 200 and 300 and then hides column 0; the row field is read but not used.
void CVRXSplitterWnd::LoadPaneSizes(int selector)
{
    std::string value = GetProfileString(m_section.c_str(), KeyOf(selector).c_str(), "-1 150 -1 150");
    int hiddenCol = -1, hiddenRow = -1;
    // Fields that are not there keep their values.
    std::sscanf(value.c_str(), "%d %d %d %d", &hiddenCol, &m_paneSize[0], &hiddenRow, &m_paneSize[1]);
    SetPaneIdeal(0, m_paneSize[0], 10);
    SetPaneIdeal(1, m_paneSize[1], 10);
    const int hidden = m_orientation ? hiddenCol : hiddenRow;
    // Laid out first, so that a column hidden now keeps the sizes read.
    RecalcLayout();
    if (hidden >= 0)
        TogglePane(hidden);
}

void CVRXSplitterWnd::StorePaneSizes()
{
    // With a pane hidden, the current sizes describe one pane over the whole length. The sizes
    // stored when it was hidden are kept instead.
    if ((m_orientation ? m_hiddenCol : m_hiddenRow) != -1)
        return;
    for (int i = 0; i < 2; ++i) {
        m_paneSize[i] = m_info[i].cur;
        m_paneMin[i] = m_info[i].min;
    }
}

void CVRXSplitterWnd::SavePaneSizes(int selector)
{
    StorePaneSizes();
    // A size is -1 while no layout has been made; the default of 100 is written in its place.
    for (int& size : m_paneSize)
        if (size == -1)
            size = 100;
    char value[64];
    // The order of the fields must match the one LoadPaneSizes scans.
    std::snprintf(value, sizeof value, "%d %d %d %d", m_hiddenCol, m_paneSize[0], m_hiddenRow, m_paneSize[1]);
    WriteProfileString(m_section.c_str(), KeyOf(selector).c_str(), value);
}

void CVRXSplitterWnd::RecalcLayout()
{
    if (!IsWindow())
        return;
    RECT client;
    GetClientRect(&client);
    const int border = m_sizes.border;
    RECT inner{client.left + border, client.top + border, client.right - border, client.bottom - border};
    const int total = m_orientation ? RectWidth(inner) : RectHeight(inner);
    // Without room nothing is moved, and the current sizes stay those of the last layout.
    if (total <= 0)
        return;
    // Each pane takes its ideal size, the last one the rest; a pane below
    // its minimum gets nothing and its room goes to the one before.
    int sizes[2] = {0, 0};
    // With 500 pixels, a gap of 5 and an ideal size of 200, pane 0 gets 200 and pane 1 gets 500 -
    // 200 - 5 = 295. With an ideal size of 492 only 3 are left, below a minimum of 10, so pane 1
    // gets 0 and pane 0 gets 492 + 3 + 5 = 500.
    int left = total;
    for (int i = 0; i < m_count; ++i) {
        const bool last = i == m_count - 1;
        int size = last ? left : std::min(m_info[i].ideal, std::max(left - m_sizes.gap, 0));
        // A first pane below its minimum gets 0 as well, but its room stays in left and so falls
        // to the last pane; the gap is still taken off.
        if (size < m_info[i].min) {
            if (i > 0 && last)
                sizes[i - 1] += size + m_sizes.gap;
            size = 0;
        }
        sizes[i] = size;
        left -= size + (last ? 0 : m_sizes.gap);
    }
    // The moves are collected and carried out together, so that the panes change place in one
    // step.
    HDWP batch = BeginDeferWindowPos(m_count);
    int pos = m_orientation ? inner.left : inner.top;
    for (int i = 0; i < m_count; ++i) {
        // Recorded for a cell without a window too, because GetBarRect and StorePaneSizes read it.
        m_info[i].cur = sizes[i];
        if (HWND pane = WindowOfCell(i)) {
            if (m_orientation)
                batch = DeferWindowPos(batch, pane, nullptr, pos, inner.top, sizes[i], RectHeight(inner),
                                       SWP_NOZORDER | SWP_NOACTIVATE);
            else
                batch = DeferWindowPos(batch, pane, nullptr, inner.left, pos, RectWidth(inner), sizes[i],
                                       SWP_NOZORDER | SWP_NOACTIVATE);
        }
        pos += sizes[i] + m_sizes.gap;
    }
    EndDeferWindowPos(batch);
    Invalidate(FALSE);
}

// The bar fills the gap after pane 0: a border of 1, a pane of 200 and a gap of 5 give 201 to 206.
// With one visible pane or before the first layout the rectangle is empty, and even after the
// callers widen it along the split no point lies in it.
RECT CVRXSplitterWnd::GetBarRect() const
{
    RECT client;
    GetClientRect(&client);
    if (m_count < 2 || m_info[0].cur < 0)
        return RECT{0, 0, 0, 0};
    const int start = m_sizes.border + m_info[0].cur;
    if (m_orientation)
        return RECT{start, client.top, start + m_sizes.gap, client.bottom};
    return RECT{client.left, start, client.right, start + m_sizes.gap};
}

void CVRXSplitterWnd::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    // A pane without a view shows the dialog background.
    FillSolidRect(hdc, client, CVRXVisualManager::GetInstance().GetDialogBkColor());
    if (m_sizes.bar > 0 || m_sizes.gap > 0)
        FillSolidRect(hdc, GetBarRect(), GetSysColor(COLOR_BTNSHADOW));
    if (m_bCustomLayout && m_sizes.border > 0)
        for (int i = 0; i < m_count; ++i)
            if (HWND pane = WindowOfCell(i)) {
                RECT r;
                ::GetWindowRect(pane, &r);
                ScreenToClient(&r);
                // One pixel outside the pane, where the border and the gap leave room for the
                // frame.
                RECT frame{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
                Draw3dRect(hdc, frame, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
            }
    EndPaint(m_hWnd, &ps);
}

void CVRXSplitterWnd::OnMouseMove(POINT at)
{
    if (m_tracking) {
        int pos = (m_orientation ? at.x : at.y) - m_sizes.border;
        // The ideal size is not held to the minimum here: dragging below it makes RecalcLayout
        // collapse the pane to 0, and dragging back opens it again.
        m_info[0].ideal = std::max(pos, 0);
        RecalcLayout();
        return;
    }
    RECT bar = GetBarRect();
    // The bar is thin: a few pixels either side of it take the drag too.
    InflateRect(&bar, m_orientation ? 3 : 0, m_orientation ? 0 : 3);
    const bool over = !m_bLocked && PtInRect(&bar, at);
    SetWindowCursor(m_hWnd, over ? LoadSystemCursor(m_orientation ? IDC_SIZEWE : IDC_SIZENS) : nullptr);
}

BOOL CVRXSplitterWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Read for each message, but it is a client position only for the mouse messages.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SIZE:
        RecalcLayout();
        return FALSE;
    case WM_PAINT:
        Paint();
        *result = 0;
        return TRUE;
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_LBUTTONDOWN: {
        RECT bar = GetBarRect();
        InflateRect(&bar, m_orientation ? 3 : 0, m_orientation ? 0 : 3);
        // The press tests the same widened bar as the cursor in OnMouseMove, so a drag starts
        // wherever the sizing cursor shows.
        m_tracking = !m_bLocked && PtInRect(&bar, at);
        *result = 0;
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (m_bLocked)
            return FALSE;
        OnMouseMove(at);
        *result = 0;
        return TRUE;
    case WM_LBUTTONUP:
        m_tracking = false;
        *result = 0;
        return TRUE;
    // The sizes come from m_info and not from the child windows; -1 picks the plain key.
    case WM_DESTROY:
        if (m_bPersist)
            SavePaneSizes(-1);
        return FALSE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
