// The extended list's mouse, keys and timers, scroll bars and column
// dividers, drop-down list and in-place edit, and its messages.
#include "vrx/controls/XListCtrl.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/Input.h"
#include "vrx/controls/XComboList.h"
#include "vrx/controls/XListText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Polls every 100 ms while the drop button is held. OnTimer kills it once the button is up, and
// CancelComboList and DestroyComboList kill it early.
constexpr UINT_PTR kTimerButton = 1; // release of the drop button, showing the list
// This and the next two are one-shot timers: OnTimer kills each on its first tick. They put the
// work off until the handler that set them has returned, so the drop-down list is not destroyed in
// the middle of a message that came from it.
constexpr UINT_PTR kTimerCancel = 2;
constexpr UINT_PTR kTimerAccept = 3;
constexpr UINT_PTR kTimerShow = 4;
constexpr UINT_PTR kTimerRepeat = 5; // a scroll bar button or track held down
// The wait before the first repeat. OnTimer then sets the same timer again with the shorter
// interval below, so a quick click makes a single step.
constexpr UINT kRepeatDelayMs = 350;
constexpr UINT kRepeatMs = 50;
// Pixels either side of a header divider that take the drag.
constexpr int kDividerGrip = 4;
// Pixels a click on a horizontal arrow scrolls.
constexpr int kLineWidth = 16;

} // namespace

// --- mouse, keys, timers ---------------------------------------------------

void CXListCtrl::OnLButtonDown(POINT p, WPARAM keys)
{
    // Ending the edit also resets m_nEditItem and m_nEditSubItem, so a click on the cell just
    // edited counts as a first click again.
    if (m_edit.IsWindow())
        EndEdit(true);
    // The hit tests below need rectangles and ranges that match the present rows and columns.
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
        // Dividers are tried before columns because the grip reaches a few pixels into the columns
        // on both sides; otherwise a press there would count as a heading click.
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
    // The flag in a row's first cell enables or disables the whole row, whichever column is hit.
    if (!m_rows[static_cast<std::size_t>(row)].cells[0].bEnabled)
        return;
    int column = ColumnAt(p.x);
    if (column < 0) {
        if (m_pCombo)
            CancelComboList();
        return;
    }
    // With Ctrl or Shift held, a click changes the selection and nothing else: no check box
    // toggles and no edit or list opens. Shift wins when both are down. A Ctrl click also moves
    // the anchor to the clicked row.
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
    // An editable cell opens on its second click: the first one ends at the bottom of this method
    // by noting the cell, and the next one finds it noted here.
    bool sameEditCell = row == m_nEditItem && column == m_nEditSubItem;
    SelectRow(row, FALSE);
    XLISTCTRLDATA* cell = Cell(row, column);
    // Only states 0 and 1 toggle. A cell with -1 has no box, and one with 2 shows a box that a
    // click leaves as it is; both go on to the drop-down and edit checks.
    if (cell->nCheckedState == 0 || cell->nCheckedState == 1) {
        cell->nCheckedState = cell->nCheckedState ? 0 : 1;
        RedrawCell(row, column);
        Notify(WM_XLISTCTRL_CHECKBOX_CLICKED, row, column);
        UpdateHeaderCheck(column);
        return;
    }
    if (cell->bDropList) {
        // This must come before m_nComboItem and m_nComboSubItem change, because it releases the
        // drop button of the cell they still name.
        if (m_pCombo)
            DestroyComboList();
        RECT r = GetCellRect(row, column);
        // The drop button is a square at the right end, as wide as the cell is high: in a cell 20
        // high that ends at x = 200, presses from x = 180 on count. A press further left only
        // selects the row.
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
    // First click: note the cell and its digits rule. BeginEdit does not set the rule itself, so
    // it has to be in place before the second click.
    m_nEditItem = row;
    m_nEditSubItem = column;
    m_bEditDigitsOnly = cell->bDigitsOnly;
}

// --- scroll bars and column dividers ----------------------------------------

void CXListCtrl::PressScrollBar(CXListScrollBar& bar, POINT p)
{
    // A press on a bar with nothing to hit, such as the track of a bar without a thumb, takes
    // neither the capture nor the timer.
    m_pressedPart = bar.HitTest(p);
    if (m_pressedPart == CXListScrollBar::None)
        return;
    m_pPressedBar = &bar;
    m_mouse = p;
    ::SetCapture(m_hWnd);
    if (m_pressedPart == CXListScrollBar::Thumb) {
        bar.BeginDrag(p);
    } else {
        // The first step is made at once; the timer only supplies the repeats.
        StepScrollBar();
        SetTimer(kTimerRepeat, kRepeatDelayMs);
    }
    InvalidateRect(&bar.GetRect(), FALSE);
}

// One step of the part held down, while the pointer stays on it.
void CXListCtrl::StepScrollBar()
{
    CXListScrollBar* bar = m_pPressedBar;
    // Paging stops by itself when the thumb arrives under the pointer, since the hit test then no
    // longer gives the pressed part. The timer keeps running, so stepping resumes if the pointer
    // comes back to that part.
    if (!bar || bar->HitTest(m_mouse) != m_pressedPart)
        return;
    // The vertical bar counts rows and the horizontal one pixels, so the same arrow press means 1
    // row or 16 pixels.
    const int line = bar == &m_vBar ? 1 : kLineWidth;
    // At least 1, so that a page step still moves when the view holds no whole unit.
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
    // The bar is repainted without its pressed look, so its rectangle is needed before the pointer
    // is cleared.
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
    // The distance from the divider to the press is kept so that the edge does not jump to the
    // pointer. With a column from 40 to 100 pressed at 103 the grip is 3, and a move to 153 gives
    // a width of 153 - 3 - 40 = 110.
    m_nSizingGrip = p.x - GetHeaderRect(column).right;
    ::SetCapture(m_hWnd);
    ShowSizingCursor(true);
}

void CXListCtrl::ShowSizingCursor(bool on)
{
    // Called on each plain mouse move, so the cursor is set only when the state changes.
    if (on == m_bSizingCursor)
        return;
    m_bSizingCursor = on;
    SetWindowCursor(m_hWnd, on ? LoadSystemCursor(IDC_SIZEWE) : nullptr);
}

void CXListCtrl::OnLButtonUp(POINT p)
{
    m_mouse = p;
    if (m_nSizingColumn >= 0) {
        // Cleared before the capture goes, so that a message caused by the release finds no sizing
        // in progress.
        m_nSizingColumn = -1;
        ::ReleaseCapture();
        // The pointer may have left the divider during the drag, for instance when the width
        // stopped at 0, so the cursor is decided afresh.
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
    // Stored before any return: StepScrollBar and the drop button's timer read the pointer from
    // here between mouse messages.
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
        // While an arrow or the track is held, a move only updates m_mouse; the timer does the
        // scrolling.
        return;
    }
    ShowSizingCursor(DividerAt(p) >= 0);
    if (!m_bToolTips)
        return;
    int row = RowAt(p), column = ColumnAt(p.x);
    std::string tip = GetCellToolTip(row, column).substr(0, 80);
    // The tip is handed over only when its text changes, not on each move within a cell.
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
    // With rows 10 to 14 in view, Page Up from 12 goes to 10, and from 10 to 10 - 4 = 6. A page is
    // one row less than the view, so one row stays as context.
    case VK_PRIOR:
        // To the first row shown, or a page up from there.
        row = row > GetTopRow() ? GetTopRow() : row - std::max(GetVisibleRows() - 1, 1);
        break;
    case VK_NEXT: {
        // The counterpart downwards: with rows 10 to 14 in view, 12 goes to 14, and 14 goes to 18.
        // The clamp below keeps the result within the list.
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
    // The cell is looked up again and may be gone, but the clicked flag is cleared in either case,
    // or the button timer would go on polling.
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
        // While the button is held, the timer stays alive and only watches for the pointer leaving
        // it. Leaving counts as a release, so the next tick takes the path below and shows the
        // list.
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
        // The choice is read before DestroyComboList, which discards the list that holds it.
        // Without a selection the cell is left alone and no notification goes out.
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
        // A preview of the entry reached by key: the cell's text follows, but nCurrentComboSel
        // changes and the owner is told only on acceptance.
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
    // Empty strings are left out, so selections count the added entries: from "a", "", "b" the
    // entry "b" has index 1. nCurrentComboSel uses this count.
    if (cell->psa)
        for (const std::string& s : *cell->psa)
            if (!s.empty())
                m_pCombo->AddString(s);
    int sel = cell->nCurrentComboSel;
    if (sel < 0 || sel >= m_pCombo->GetCount())
        sel = 0;
    m_pCombo->SetCurSel(sel);
    // CancelComboList writes this back over any preview.
    m_strInitialString = m_pCombo->GetText(sel);
    m_pCombo->Show();
}

void CXListCtrl::CancelComboList()
{
    KillTimer(kTimerButton);
    // The text is restored now, but the window goes 50 ms later, so a key message of the drop-down
    // list that led here can finish first.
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
    // The running edit must end before the digits flag changes, since EndEdit checks the old text
    // against the old cell's flag.
    EndEdit(true);
    m_bEditDigitsOnly = cell->bDigitsOnly;
    BeginEdit(row, column);
}

void CXListCtrl::BeginEdit(int row, int column)
{
    RECT r = GetCellRect(row, column);
    r.left += 2;
    // If the window cannot be created, the noted cell stays as it was.
    if (!m_edit.Create(this, r, GetItemText(row, column)))
        return;
    m_nEditItem = row;
    m_nEditSubItem = column;
}

void CXListCtrl::EndEdit(bool accept)
{
    if (!m_edit.IsWindow())
        return;
    // The text has to be read while the window still exists.
    std::string text = m_edit.GetText();
    m_edit.DestroyWindow();
    int row = m_nEditItem, column = m_nEditSubItem;
    // Cleared before the owner is notified, so a handler that starts another edit does not have
    // its cell wiped afterwards.
    m_nEditItem = m_nEditSubItem = -1;
    // In a digits-only cell, text that fails the check is dropped like a cancel: the cell keeps
    // its old text and no notification is sent.
    if (!accept || (m_bEditDigitsOnly && !IsDigitsText(text)))
        return;
    SetCellText(row, column, text);
    Notify(WM_XLISTCTRL_END_LABEL_EDIT, row, column);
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
    // The value comes from RegisterWindowMessage at run time, so it cannot be a case label in the
    // switch below.
    if (message == WM_XLISTEDIT_END) {
        EndEdit(wParam != 0);
        SetFocus();
        return TRUE;
    }
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return TRUE;
    // Reported as done because OnPaint fills the whole client area; a separate erase would only
    // flicker.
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
        // The high word is signed, hence the cast to short. One wheel notch of 120 away from the
        // user gives Scroll(-3), and one towards the user Scroll(3).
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
        // The edit was placed for the old layout and does not move with its cell, so it is closed
        // and its text kept.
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
        // The rows go last, because closing the drop-down list still looks up the cell of its
        // button.
        DestroyComboList();
        m_rows.clear();
        return FALSE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
