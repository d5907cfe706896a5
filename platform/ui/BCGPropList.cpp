/*
 * Owns the tree of items and gives each shown row a rectangle, on which painting, hit testing and
 * mouse handling all rely. AdjustLayout must therefore run again whenever the tree, an expansion
 * state, the scroll position or the window size changes. Only the selected item is edited through
 * the list, so the edit is ended before the selection moves or the rows scroll. The edit controls
 * ask for their end by a posted message, which OnWndMsg turns into EndEditItem.
 */
#include "platform/ui/BCGPropList.h"

#include "platform/ui/BCGInPlaceEdit.h"
#include "platform/ui/Brush.h"
#include "platform/ui/Font.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiText.h"
#include "platform/ui/SysColors.h"

#include <algorithm>

const UINT CBCGPropList::BCGM_PROPERTY_CHANGED = RegisterWindowMessage("BCGM_PROPERTY_CHANGED");

namespace {

constexpr const char* kClassName = "BCGPropList";
constexpr int kBoxSize = 9;
constexpr int kWheelDelta = 120;

// Going through short keeps the sign of coordinates left of or above the client area: 0xFFFF
// becomes -1, not 65535.
POINT MousePoint(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
}

// Right and bottom edges are exclusive, so adjoining rows never both claim a point and an empty
// rectangle holds none.
bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The expand box of a group's row: a square with a minus, or a plus when collapsed.
void DrawExpandBox(HDC hdc, const RECT& row, int indent, int rowHeight, bool expanded)
{
    // Centres the box in the square after the indent: with rows 20 high the margin is (20 - 9) / 2
    // = 5, so it covers 5 to 14. The odd box size gives the one-pixel bars an exact middle.
    int x = row.left + indent + (rowHeight - kBoxSize) / 2;
    int y = row.top + (rowHeight - kBoxSize) / 2;
    RECT box{x, y, x + kBoxSize, y + kBoxSize};
    COLORREF line = GetSysColor(COLOR_BTNSHADOW);
    FillSolidRect(hdc, box, GetSysColor(COLOR_WINDOW));
    Draw3dRect(hdc, box, line, line);
    COLORREF sign = GetSysColor(COLOR_WINDOWTEXT);
    FillSolidRect(hdc, RECT{x + 2, y + kBoxSize / 2, x + kBoxSize - 2, y + kBoxSize / 2 + 1}, sign);
    if (!expanded)
        FillSolidRect(hdc, RECT{x + kBoxSize / 2, y + 2, x + kBoxSize / 2 + 1, y + kBoxSize - 2}, sign);
}

} // namespace

CBCGPropList::CBCGPropList() = default;

CBCGPropList::~CBCGPropList()
{
    // Destroyed here, while the items and this class's OnWndMsg still exist, because WM_DESTROY
    // uses both.
    DestroyWindow();
}

BOOL CBCGPropList::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    if (!CWnd::CreateEx(WS_EX_CLIENTEDGE, kClassName, "", style | WS_CHILD, rect, parent, id))
        return FALSE;
    SetFont(GetStockFont(DEFAULT_GUI_FONT), FALSE);
    return TRUE;
}

// The item must not be null. With redraw FALSE it has no row until AdjustLayout runs, which lets a
// caller add many items and lay them out once.
int CBCGPropList::AddProperty(CBCGProp* item, BOOL redraw)
{
    item->SetOwnerList(this);
    m_items.emplace_back(item);
    if (redraw) {
        AdjustLayout();
        Invalidate();
    }
    return GetPropertyCount() - 1;
}

void CBCGPropList::RemoveAll()
{
    // The edit is ended and the selection cleared before the items are deleted, as both refer to
    // an item about to go.
    EndEditItem(FALSE);
    m_selected = nullptr;
    m_items.clear();
    m_firstRow = 0;
    if (IsWindow())
        Invalidate();
}

CBCGProp* CBCGPropList::GetProperty(int index) const
{
    return index >= 0 && index < GetPropertyCount() ? m_items[std::size_t(index)].get() : nullptr;
}

void CBCGPropList::AdjustLayout()
{
    // Scrolled-off rows get negative positions: with m_firstRow 2 and rows 20 high, the first row
    // starts at -40 and the third at 0.
    int y = -m_firstRow * m_rowHeight;
    for (auto& item : m_items)
        Layout(*item, 0, y, true);
}

// Walks the tree in display order, with y carried by reference from row to row. Hidden items are
// visited too, so that their old rectangles are emptied and can no longer be hit or painted; they
// do not advance y.
void CBCGPropList::Layout(CBCGProp& item, int level, int& y, bool shown)
{
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    item.m_indent = level * m_rowHeight;
    // The right edge is at least 221, where the value cell begins, so in a narrow window that cell
    // becomes empty but never inverted.
    item.m_Rect = shown ? RECT{0, y, std::max(client.right, LONG(kNameColumnWidth + 1)), y + m_rowHeight} : RECT{};
    if (shown)
        y += m_rowHeight;
    for (auto& sub : item.m_subItems)
        Layout(*sub, level + 1, y, shown && item.m_expanded);
}

// Items are pushed in reverse so that the stack yields them in display order. Collapsed items need
// no test of their own, since their rectangles are empty.
CBCGProp* CBCGPropList::HitTest(POINT point) const
{
    std::vector<CBCGProp*> stack;
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        CBCGProp* item = stack.back();
        stack.pop_back();
        if (Contains(item->m_Rect, point))
            return item;
        for (auto it = item->m_subItems.rbegin(); it != item->m_subItems.rend(); ++it)
            stack.push_back(it->get());
    }
    return nullptr;
}

void CBCGPropList::SetCurSel(CBCGProp* item)
{
    if (item == m_selected)
        return;
    // Must come before m_selected changes, because EndEditItem works on the selected item.
    EndEditItem(TRUE);
    if (m_selected)
        m_selected->Redraw();
    m_selected = item;
    if (item)
        item->Redraw();
}

BOOL CBCGPropList::EndEditItem(BOOL update)
{
    return m_selected && m_selected->IsInPlaceEditing() ? m_selected->OnEndEdit(update) : FALSE;
}

// SendMessage makes the parent handle the change before this returns. The item pointer is lent for
// the call and still belongs to the list.
void CBCGPropList::OnPropertyChanged(CBCGProp* item) const
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(BCGM_PROPERTY_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(item));
}

// Counts rows from the expansion states, not from rectangles, including those scrolled out of
// view. The order of the walk does not affect the count.
int CBCGPropList::VisibleRows() const
{
    int rows = 0;
    std::vector<const CBCGProp*> stack;
    for (const auto& item : m_items)
        stack.push_back(item.get());
    while (!stack.empty()) {
        const CBCGProp* item = stack.back();
        stack.pop_back();
        ++rows;
        if (item->m_expanded)
            for (const auto& sub : item->m_subItems)
                stack.push_back(sub.get());
    }
    return rows;
}

void CBCGPropList::Scroll(int rows)
{
    RECT client;
    GetClientRect(&client);
    // The last position still fills the window: 30 rows in a client area 200 high, at 20 each,
    // show 10 at a time, so the first row can be at most 20.
    int most = std::max(0, VisibleRows() - int(client.bottom / m_rowHeight));
    int first = std::clamp(m_firstRow + rows, 0, most);
    if (first == m_firstRow)
        return;
    // The edit control is a window of its own and would stay in place while the rows move beneath
    // it.
    EndEditItem(TRUE);
    m_firstRow = first;
    AdjustLayout();
    Invalidate();
}

void CBCGPropList::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (!hdc)
        return;
    RECT client;
    GetClientRect(&client);
    FillSolidRect(hdc, client, GetSysColor(COLOR_WINDOW));
    HFONT old = SelectObject(hdc, GetFont());
    for (auto& item : m_items)
        PaintItem(hdc, *item, 0);
    SelectObject(hdc, old);
    EndPaint(m_hWnd, &ps);
}

void CBCGPropList::PaintItem(HDC hdc, CBCGProp& item, int level)
{
    const RECT& row = item.m_Rect;
    // An item without a row has no shown sub-items either, so the whole branch can be skipped.
    if (row.bottom <= row.top)
        return;
    COLORREF grid = GetSysColor(COLOR_BTNFACE);
    if (item.m_group) {
        FillSolidRect(hdc, RECT{row.left + item.m_indent, row.top, row.right, row.bottom}, grid);
    } else {
        FillSolidRect(hdc, RECT{row.left, row.bottom - 1, row.right, row.bottom}, grid);
        FillSolidRect(hdc, RECT{kNameColumnWidth, row.top, kNameColumnWidth + 1, row.bottom}, grid);
    }
    FillSolidRect(hdc, RECT{row.left, row.top, row.left + item.m_indent + m_rowHeight, row.bottom}, grid);
    if (!item.m_subItems.empty())
        DrawExpandBox(hdc, row, item.m_indent, m_rowHeight, item.m_expanded);
    RECT name = item.GetNameRect();
    if (&item == m_selected)
        FillSolidRect(hdc, name, GetSysColor(COLOR_HIGHLIGHT));
    // Keeps a long name out of the value column; the clip is reset before the value cell gets its
    // own.
    IntersectClipRect(hdc, name);
    item.OnDrawName(hdc, name);
    ResetClip(hdc);
    // While editing, the control covers the value cell, so the old value is not drawn beneath it.
    if (!item.m_group && !item.IsInPlaceEditing()) {
        RECT value = item.GetValueRect();
        IntersectClipRect(hdc, value);
        item.OnDrawValue(hdc, value);
        ResetClip(hdc);
    }
    for (auto& sub : item.m_subItems)
        PaintItem(hdc, *sub, level + 1);
}

void CBCGPropList::OnLButtonDown(POINT point)
{
    CBCGProp* item = HitTest(point);
    SetCurSel(item);
    // SetCurSel returns early when the same item is pressed again, so its edit has to be ended
    // here before a new one can start.
    EndEditItem(TRUE);
    if (!item)
        return;
    RECT name = item->GetNameRect();
    // Everything left of the name counts as the expand box. For a group at level 1 with rows 20
    // high, a press at x = 30 toggles it and one at x = 50 goes to OnClickName.
    if (!item->m_subItems.empty() && point.x < name.left) {
        item->Expand(!item->m_expanded);
    } else if (Contains(name, point)) {
        item->OnClickName(point);
    } else if (Contains(item->GetValueRect(), point)) {
        item->OnEdit(&point);
    }
}

void CBCGPropList::OnLButtonDblClk(POINT point)
{
    CBCGProp* item = HitTest(point);
    // The first press of the double click has already toggled the box, so the second one is
    // ignored there.
    if (item && point.x >= item->GetNameRect().left)
        item->OnDblClick(point);
}

void CBCGPropList::OnRButtonDown(POINT point)
{
    CBCGProp* item = HitTest(point);
    SetCurSel(item);
    if (item && Contains(item->GetNameRect(), point))
        item->OnRClickName(point);
}

BOOL CBCGPropList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    // Registered message numbers are known only at run time and cannot be case labels. A message
    // that arrives after the edit has ended finds nothing to end.
    if (message == BCGM_INPLACE_END) {
        EndEditItem(wParam != 0);
        SetFocus();
        return TRUE;
    }
    switch (message) {
    case WM_PAINT:
        Paint();
        return TRUE;
    // Paint fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_LBUTTONDOWN:
        SetFocus();
        OnLButtonDown(MousePoint(lParam));
        return TRUE;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(MousePoint(lParam));
        return TRUE;
    case WM_RBUTTONDOWN:
        OnRButtonDown(MousePoint(lParam));
        return TRUE;
    case WM_MOUSEWHEEL:
        // One notch away from the user is 120, giving -120 * 3 / 120 = -3, three rows towards the
        // top.
        Scroll(-static_cast<short>(HIWORD(static_cast<DWORD>(wParam))) * 3 / kWheelDelta);
        return TRUE;
    case WM_COMMAND:
        // The drop-down list goes once its notification has been handled.
        if (HIWORD(static_cast<DWORD>(wParam)) == CBN_SELCHANGE)
            PostMessage(BCGM_INPLACE_END, 1);
        return TRUE;
    case WM_SIZE:
        AdjustLayout();
        Invalidate();
        return TRUE;
    case WM_DESTROY:
        // Items do not outlive the window, so pointers to them are invalid from here on. FALSE
        // leaves the message to further handling.
        m_selected = nullptr;
        m_items.clear();
        return FALSE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
