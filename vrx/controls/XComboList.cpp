/*
 * Runs a popup list that holds its own entries, selection (m_nSel) and first visible row (m_nTop).
 * Entries go in before Show, which measures them once to size the window. OnSize then derives the
 * list and scroll bar rectangles, on which hit testing, scrolling and painting rely. Keys, mouse
 * presses and a hover timer change the selection through SetCurSel, which scrolls it into view,
 * and Tell passes choices and cancellations to the list control.
 */
#include "vrx/controls/XComboList.h"

#include "platform/gdiplus/Graphics.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/ExtendedStyles.h"
#include "platform/ui/Input.h"
#include "platform/ui/SysColors.h"
#include "vrx/controls/XListCtrl.h"
#include "vrx/controls/XListText.h"

#include <algorithm>
#include <cctype>

const UINT WM_XCOMBOLIST_VK_RETURN = RegisterWindowMessage("WM_XCOMBOLIST_VK_RETURN");
const UINT WM_XCOMBOLIST_VK_ESCAPE = RegisterWindowMessage("WM_XCOMBOLIST_VK_ESCAPE");
const UINT WM_XCOMBOLIST_KEYDOWN = RegisterWindowMessage("WM_XCOMBOLIST_KEYDOWN");
const UINT WM_XCOMBOLIST_LBUTTONUP = RegisterWindowMessage("WM_XCOMBOLIST_LBUTTONUP");

namespace {

constexpr UINT_PTR kTimerHover = 1;

// The top-level window the window lies in.
HWND topLevelOf(HWND hwnd)
{
    // Stops at the first window without WS_CHILD, because GetParent of a popup would return its
    // owner and lead past the dialog.
    while (hwnd && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd))
        hwnd = GetParent(hwnd);
    return hwnd;
}

} // namespace

BOOL CXComboList::Create(CWnd* list, int scrollBarWidth, int rows, const RECT& cell)
{
    m_list = list ? list->m_hWnd : nullptr;
    m_nScrollBarWidth = scrollBarWidth > 5 ? scrollBarWidth : CXListScrollBar::kThickness;
    m_nRows = std::max(rows, 1);
    // The popup overlaps the cell's bottom line by one pixel. A cell from 0,0 to 100,20 with 5
    // rows gives 0,19 to 99,109, that is 5 times 18 high; Layout later sets the height from the
    // font.
    RECT r{cell.left, cell.bottom - 1, cell.right - 1, cell.bottom - 1 + (RectHeight(cell) - 2) * m_nRows};
    if (m_list)
        MapWindowPoints(m_list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // Owned by the list's window, which it stays above and goes with; the
    // keyboard stays with the list.
    m_owner = topLevelOf(m_list);
    if (m_owner)
        ::GetWindowRect(m_owner, &m_ownerRect);
    return CreateEx(WS_EX_NOACTIVATE, "XComboList", "", WS_POPUP | WS_BORDER, r, CWnd::FromHandle(m_owner), 0);
}

int CXComboList::GetItemHeight() const
{
    return std::max(CXListText::FontHeight(m_hWnd) + 6, 16);
}

std::string CXComboList::GetText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_entries[static_cast<std::size_t>(index)];
}

int CXComboList::VisibleRows() const
{
    return std::max(RectHeight(m_listRect) / GetItemHeight(), 1);
}

void CXComboList::ScrollTo(int top)
{
    // Keeps the last page full: 20 entries with 5 visible allow a top of at most 15, and a list
    // that fits stays at 0.
    int next = std::clamp(top, 0, std::max(GetCount() - VisibleRows(), 0));
    m_bar.SetPos(next);
    if (next != m_nTop) {
        m_nTop = next;
        Invalidate(FALSE);
    }
}

void CXComboList::SetCurSel(int index)
{
    // An index outside the entries clears the selection. One below the view scrolls just far
    // enough: with 5 rows from 0, index 7 gives top 3.
    m_nSel = index >= 0 && index < GetCount() ? index : -1;
    if (m_nSel >= 0 && m_nSel < m_nTop)
        ScrollTo(m_nSel);
    else if (m_nSel >= m_nTop + VisibleRows())
        ScrollTo(m_nSel - VisibleRows() + 1);
    Invalidate(FALSE);
}

int CXComboList::TextWidth(const std::string& text) const
{
    CXListText measure(m_hWnd, nullptr);
    return measure.Width(text);
}

void CXComboList::Show()
{
    if (m_bFirstShow) {
        m_bFirstShow = false;
        Layout();
        ShowWindow(SW_SHOW);
        SetTimer(kTimerHover, 80);
    }
}

// Wide enough for the widest entry, as high as the rows, inside the screen.
void CXComboList::Layout()
{
    RECT popup;
    GetWindowRect(&popup);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    int widest = 0;
    for (const std::string& entry : m_entries)
        widest = std::max(widest, TextWidth(entry) + 8);
    int width = std::min(std::max(widest, RectWidth(popup)), screenWidth);
    int itemHeight = GetItemHeight();
    int height = m_nRows * itemHeight;
    m_nLaidOutHeight = height;
    int total = width + (GetCount() > m_nRows ? m_nScrollBarWidth : 0);
    if (screenWidth > 0) {
        total = std::min(total, screenWidth);
        popup.left = std::clamp<LONG>(popup.left, 0, screenWidth - total);
    }
    // A popup too low on the screen loses height first and moves up only when not even one row
    // fits. On a 1000 pixel screen a 200 high popup at 900 becomes 100 high; at 995, with rows of
    // 16, it becomes 16 high and moves to 984.
    if (screenHeight > 0 && popup.top + height > screenHeight)
        height = std::max<LONG>(screenHeight - popup.top, std::min(itemHeight, screenHeight));
    popup.top = std::min<LONG>(popup.top, std::max(screenHeight - height, 0));
    MoveWindow(popup.left, popup.top, total, height, TRUE);
    // Called directly so that the list rectangle is current for the ScrollTo below, even if the
    // move brought no WM_SIZE.
    OnSize(total, height);
    if (m_nSel > 0)
        ScrollTo(m_nSel - 1);
}

// The list fills the popup; the scroll bar stands at its right when the
// entries do not all fit.
void CXComboList::OnSize(int width, int height)
{
    if (width <= m_nScrollBarWidth || height <= 2)
        return;
    const bool scrollBar = GetCount() * GetItemHeight() > height;
    m_listRect = RECT{0, 0, width - (scrollBar ? m_nScrollBarWidth : 0), height};
    m_bar.SetRect(scrollBar ? RECT{m_listRect.right, 0, width, height} : RECT{0, 0, 0, 0});
    // VisibleRows reads m_listRect, so the rectangle has to be set before this. ScrollTo then
    // clamps m_nTop again, since a taller popup allows a lower highest top.
    m_bar.SetRange(GetCount(), VisibleRows());
    ScrollTo(m_nTop);
    Invalidate(FALSE);
}

int CXComboList::EntryAt(POINT p) const
{
    if (!PtInRect(&m_listRect, p))
        return -1;
    int index = m_nTop + p.y / GetItemHeight();
    return index < GetCount() ? index : -1;
}

// SendMessage runs the list's handler before it returns, so callers leave the popup's members
// alone afterwards; keep to that in new code.
void CXComboList::Tell(UINT message) const
{
    if (m_list)
        ::SendMessage(m_list, message, 0, 0);
}

bool CXComboList::OnKeyDown(WPARAM key)
{
    if (key == VK_RETURN || key == VK_ESCAPE) {
        Tell(key == VK_RETURN ? WM_XCOMBOLIST_VK_RETURN : WM_XCOMBOLIST_VK_ESCAPE);
        return true;
    }
    // No selection counts as row 0. A move may leave the range here, as the clamp below brings it
    // back. A page is one row less than is visible: from 10 with 5 rows, VK_NEXT goes to 14.
    int sel = std::max(m_nSel, 0), page = VisibleRows(), next = sel;
    switch (key) {
    case VK_DOWN: next = sel + 1; break;
    case VK_UP: next = sel - 1; break;
    case VK_PRIOR: next = sel - page + 1; break;
    case VK_NEXT: next = sel + page - 1; break;
    case VK_HOME: next = 0; break;
    case VK_END: next = GetCount() - 1; break;
    default: {
        if (key < 'A' || key > 'Z')
            return false;
        next = -1;
        // Finds the next entry starting with the letter, wrapping round and ending at the
        // selection itself: with 4 entries and row 2 selected it tries 3, 0, 1, 2. An empty list
        // skips the loop, so there is no modulo by zero.
        for (int i = 1; i <= GetCount() && next < 0; ++i) {
            int at = (sel + i) % GetCount();
            const std::string& entry = m_entries[static_cast<std::size_t>(at)];
            if (!entry.empty() && std::toupper(static_cast<unsigned char>(entry[0])) == static_cast<int>(key))
                next = at;
        }
        if (next < 0)
            return false;
    }
    }
    // With no entries the upper bound of the clamp would be -1, below its lower bound, which
    // std::clamp does not allow.
    if (!GetCount())
        return true;
    SetCurSel(std::clamp(next, 0, GetCount() - 1));
    Tell(WM_XCOMBOLIST_KEYDOWN);
    return true;
}

// The edge strips along the right and the bottom, inside the border.
CXComboList::Drag CXComboList::EdgeAt(POINT p) const
{
    RECT client;
    GetClientRect(&client);
    const bool right = p.x >= client.right - kEdgeGrip, bottom = p.y >= client.bottom - kEdgeGrip;
    return right && bottom ? Drag::Corner : right ? Drag::Right : bottom ? Drag::Bottom : Drag::None;
}

void CXComboList::OnMouseDown(POINT p)
{
    // Edges are tested first because the entries and the scroll bar reach into the grip strips.
    if (Drag edge = EdgeAt(p); edge != Drag::None) {
        RECT window;
        GetWindowRect(&window);
        m_drag = edge;
        m_dragFrom = p;
        // The window's size is kept, not the client's, because SetWindowPos takes the size with
        // the border.
        m_dragSize = SIZE{RectWidth(window), RectHeight(window)};
        ::SetCapture(m_hWnd);
        return;
    }
    int entry = EntryAt(p);
    if (entry >= 0) {
        SetCurSel(entry);
        return;
    }
    // A press on the popup itself, off its entries and its bar, ends it
    // as a release over the list does.
    const CXListScrollBar::Part part = IsScrollBarEnabled() ? m_bar.HitTest(p) : CXListScrollBar::None;
    if (part == CXListScrollBar::None && !PtInRect(&m_listRect, p)) {
        Tell(WM_XCOMBOLIST_LBUTTONUP);
        return;
    }
    switch (part) {
    case CXListScrollBar::LineBack: ScrollTo(m_nTop - 1); break;
    case CXListScrollBar::LineForward: ScrollTo(m_nTop + 1); break;
    case CXListScrollBar::PageBack: ScrollTo(m_nTop - VisibleRows()); break;
    case CXListScrollBar::PageForward: ScrollTo(m_nTop + VisibleRows()); break;
    case CXListScrollBar::Thumb:
        m_bar.BeginDrag(p);
        m_drag = Drag::Thumb;
        ::SetCapture(m_hWnd);
        break;
    default: break;
    }
}

// A held thumb scrolls the entries, a held edge sizes the popup (never
// smaller than one row beside the scroll bar); else the cursor tells
// the edges.
void CXComboList::OnMouseMove(POINT p)
{
    m_mouse = p;
    const Drag over = m_drag == Drag::None ? EdgeAt(p) : m_drag;
    // Indexed by Drag, so the order must follow that enum.
    static const UINT kCursors[] = {IDC_ARROW, IDC_ARROW, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE};
    SetWindowCursor(m_hWnd, over == Drag::None ? nullptr : LoadSystemCursor(kCursors[static_cast<int>(over)]));
    if (m_drag == Drag::Thumb) {
        ScrollTo(m_bar.DragPos(p));
    } else if (m_drag != Drag::None) {
        const bool across = m_drag != Drag::Bottom, down = m_drag != Drag::Right;
        // The size at the press plus the whole travel since then, so clamping on the way does not
        // add up. The top left corner stays fixed, which keeps p and m_dragFrom comparable as
        // client coordinates.
        const int width = m_dragSize.cx + (across ? p.x - m_dragFrom.x : 0);
        const int height = m_dragSize.cy + (down ? p.y - m_dragFrom.y : 0);
        SetWindowPos(nullptr, 0, 0, std::max(width, m_nScrollBarWidth * 3), std::max(height, GetItemHeight() + 4),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CXComboList::EndDrag()
{
    m_drag = Drag::None;
    ::ReleaseCapture();
}

// The third time the popup loses the keyboard it is cancelled.
void CXComboList::OnKillFocus()
{
    if (++m_nFocusLosses >= 3)
        Tell(WM_XCOMBOLIST_VK_ESCAPE);
}

// A popup left behind by its window, moved away or minimised, is cancelled.
bool CXComboList::OwnerLeft() const
{
    RECT now;
    // Only the top left corner is compared, so resizing the owner at its right or bottom edge does
    // not cancel.
    return m_owner && (::IsIconic(m_owner) || !::GetWindowRect(m_owner, &now) || now.left != m_ownerRect.left ||
                       now.top != m_ownerRect.top);
}

// Every 80 ms: the entry under the cursor becomes the selection, and an
// entry wider than the list shows whole as the tooltip.
void CXComboList::OnHover()
{
    if (OwnerLeft()) {
        Tell(WM_XCOMBOLIST_VK_ESCAPE);
        return;
    }
    int entry = EntryAt(m_mouse);
    if (entry < 0)
        return;
    if (entry != m_nSel)
        SetCurSel(entry);
    std::string tip;
    const std::string& text = m_entries[static_cast<std::size_t>(entry)];
    // The scroll bar's width is taken off whether or not the bar shows: a 120 pixel list and a 16
    // pixel bar give a tooltip to text wider than 104.
    if (TextWidth(text) > RectWidth(m_listRect) - m_nScrollBarWidth)
        tip = text;
    if (tip == m_strToolTip)
        return;
    m_strToolTip = tip;
    if (WindowPeer* peer = GetWindowPeer(m_hWnd))
        peer->SetToolTip(tip, -1, 10000);
}

void CXComboList::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (!hdc)
        return;
    CXListText text(m_hWnd, hdc);
    Gdiplus::Graphics& g = text.Graphics();
    RECT client;
    GetClientRect(&client);
    FillSolid(g, client, GetSysColor(COLOR_WINDOW));
    int itemHeight = GetItemHeight();
    for (int i = m_nTop; i < GetCount(); ++i) {
        RECT r{m_listRect.left, (i - m_nTop) * itemHeight, m_listRect.right, (i - m_nTop + 1) * itemHeight};
        // Stops at the first row wholly below the list; a row cut by the bottom edge is still
        // drawn.
        if (r.top >= m_listRect.bottom)
            break;
        bool selected = i == m_nSel;
        if (selected)
            FillSolid(g, r, GetSysColor(COLOR_HIGHLIGHT));
        text.Draw(RECT{r.left + 3, r.top, r.right - 2, r.bottom}, m_entries[static_cast<std::size_t>(i)],
                  GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT), HDF_LEFT);
    }
    m_bar.Paint(g, CXListScrollBar::None);
    EndPaint(m_hWnd, &ps);
}

// The result pointer is written without a test, so callers must pass one.
BOOL CXComboList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    *result = 0;
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return TRUE;
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_SIZE:
        OnSize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_KEYDOWN:
        *result = OnKeyDown(wParam) ? 1 : 0;
        return TRUE;
    case WM_LBUTTONDOWN:
        OnMouseDown(PointOfMouseMessage(lParam));
        return TRUE;
    case WM_LBUTTONUP:
        // A release that ends a drag is not a choice, even over an entry.
        if (m_drag != Drag::None)
            EndDrag();
        else if (POINT p = PointOfMouseMessage(lParam); PtInRect(&m_listRect, p))
            Tell(WM_XCOMBOLIST_LBUTTONUP);
        return TRUE;
    case WM_CAPTURECHANGED:
        m_drag = Drag::None;
        return TRUE;
    case WM_MOUSEMOVE:
        OnMouseMove(PointOfMouseMessage(lParam));
        return TRUE;
    case WM_MOUSELEAVE:
        // A point outside the list, so the hover timer finds no entry once the mouse has gone.
        m_mouse = POINT{-1, -1};
        return TRUE;
    case WM_MOUSEWHEEL:
        // One wheel notch is 120 and so scrolls 3 rows; the cast to short keeps the sign that
        // tells up from down.
        ScrollTo(m_nTop - static_cast<short>(HIWORD(static_cast<DWORD>(wParam))) / 40);
        return TRUE;
    case WM_TIMER:
        OnHover();
        return TRUE;
    case WM_KILLFOCUS:
        OnKillFocus();
        return FALSE;
    case WM_DESTROY:
        KillTimer(kTimerHover);
        return FALSE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
