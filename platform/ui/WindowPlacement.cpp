/*
 * Keeps a window's bounds, show state, visibility and enabled state in its WindowRecord and passes
 * changes on to its peer, when it has one. Moves and sizes asked for by the program, single or
 * batched, go through SetWindowPos to applyBounds, which updates record, peer and program in that
 * order; changes that start at the peer enter by PeerBoundsChanged and are not sent back to it. A
 * SendMessage on the way can run code that destroys the window, so a record pointer must be looked
 * up again after it.
 */
#include "platform/ui/Window.h"

#include "platform/ui/WindowTable.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace ui;

namespace {

void applyBounds(HWND hwnd, const RECT& next, bool tellPeer)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return;
    RECT old = r->rect;
    // The record is updated before the peer is told, so a peer that reports the same bounds back
    // through PeerBoundsChanged finds no difference and sends nothing.
    r->rect = next;
    if (tellPeer && r->peer)
        r->peer->SetBounds(next);
    // Positions travel as 16-bit halves: a left of -5 goes out as 65531 and must be read back as a
    // signed short.
    if (old.left != next.left || old.top != next.top)
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(next.left), static_cast<WORD>(next.top)));
    if (RectWidth(old) != RectWidth(next) || RectHeight(old) != RectHeight(next))
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(RectWidth(next)), static_cast<WORD>(RectHeight(next))));
}

} // namespace

void PeerBoundsChanged(HWND hwnd, const RECT& rect)
{
    applyBounds(hwnd, rect, false);
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    RECT next = r->rect;
    if (!(flags & SWP_NOMOVE)) {
        // Right and bottom come first, because width and height are still taken from the old left
        // and top: 10..110 moved to x = 30 gives right 130, then left 30.
        next.right = x + RectWidth(next);
        next.bottom = y + RectHeight(next);
        next.left = x;
        next.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        if (!(r->style & WS_CHILD)) {
            // Top-level windows keep to their tracking limits.
            MINMAXINFO info{};
            SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            if (!(r = FindWindowRecord(hwnd)))
                return FALSE;
            if (info.ptMaxTrackSize.x > 0)
                cx = std::min<int>(cx, info.ptMaxTrackSize.x);
            if (info.ptMaxTrackSize.y > 0)
                cy = std::min<int>(cy, info.ptMaxTrackSize.y);
            // The minimum is applied last and so wins over a smaller maximum: cx 500 with maximum
            // 300 and minimum 400 ends as 400. A maximum of 0, as the zeroed struct starts, sets
            // no limit.
            cx = std::max<int>(cx, info.ptMinTrackSize.x);
            cy = std::max<int>(cy, info.ptMinTrackSize.y);
        }
        next.right = next.left + std::max(cx, 0);
        next.bottom = next.top + std::max(cy, 0);
    }
    applyBounds(hwnd, next, true);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED: as the peer has the
// window, else as the last command left it.
int showStateOf(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return SW_HIDE;
    // A negative state from the peer means it has no answer, and the style bits decide.
    int state = r->peer ? r->peer->GetShowState() : -1;
    if (state >= 0)
        return state;
    return (r->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (r->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
}

// The minimised and maximised part of a show command.
void setShowState(HWND hwnd, int command)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return;
    DWORD state = 0;
    switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        state = WS_MINIMIZE;
        break;
    case SW_SHOWMAXIMIZED:
        state = WS_MAXIMIZE;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        break;
    default:
        // Commands such as SW_HIDE or SW_SHOWNOACTIVATE keep the current state, so showing a
        // minimised window through SWP_SHOWWINDOW leaves it minimised.
        return;
    }
    r->style = (r->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | state;
    if (r->peer)
        r->peer->SetShowState(command);
}

} // namespace

BOOL ShowWindow(HWND hwnd, int command)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    BOOL wasVisible = (r->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    if (show)
        r->style |= WS_VISIBLE;
    else
        r->style &= ~WS_VISIBLE;
    // A repeated show or hide sends no message, yet the state below is still applied:
    // SW_SHOWMAXIMIZED on a visible window maximises it.
    if (wasVisible != static_cast<BOOL>(show)) {
        if (r->peer)
            r->peer->Show(show);
        SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    setShowState(hwnd, command);
    return wasVisible;
}

BOOL IsIconic(HWND hwnd)
{
    return showStateOf(hwnd) == SW_SHOWMINIMIZED ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    return showStateOf(hwnd) == SW_SHOWMAXIMIZED ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    if (r->peer)
        r->peer->Raise();
    return TRUE;
}

BOOL BeginWindowMoveDrag(HWND hwnd, POINT screen)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || (r->style & WS_CHILD))
        return FALSE;
    if (r->peer)
        r->peer->BeginMoveDrag(screen);
    return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r || !placement)
        return FALSE;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    placement->showCmd = static_cast<UINT>(showStateOf(hwnd));
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    GetWindowRect(hwnd, &placement->rcNormalPosition);
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    if (!FindWindowRecord(hwnd) || !placement)
        return FALSE;
    // The bounds are meant for the normal state, so the window is restored first and the wanted
    // state follows last. Neither step changes WS_VISIBLE.
    if (showStateOf(hwnd) != SW_SHOWNORMAL)
        setShowState(hwnd, SW_RESTORE);
    const RECT& n = placement->rcNormalPosition;
    SetWindowPos(hwnd, nullptr, n.left, n.top, RectWidth(n), RectHeight(n), SWP_NOZORDER);
    if (placement->showCmd == static_cast<UINT>(SW_SHOWMAXIMIZED) ||
        placement->showCmd == static_cast<UINT>(SW_SHOWMINIMIZED))
        setShowState(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    // One hidden ancestor is enough to hide the window; the walk ends when a parent handle names
    // no record.
    for (; r; r = FindWindowRecord(r->parent))
        if (!(r->style & WS_VISIBLE))
            return FALSE;
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    BOOL wasDisabled = (r->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable)
        r->style &= ~WS_DISABLED;
    else
        r->style |= WS_DISABLED;
    // Equal values mean a real change: a disabled window (TRUE) being enabled (TRUE) is told,
    // while enabling an enabled one compares FALSE with TRUE and tells nobody.
    if (r->peer && wasDisabled == (enable ? TRUE : FALSE))
        r->peer->Enable(enable != FALSE);
    if (wasDisabled == (enable ? TRUE : FALSE))
        SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    return r && !(r->style & WS_DISABLED) ? TRUE : FALSE;
}

HWND SetFocus(HWND hwnd)
{
    if (WindowPeer* peer = GetWindowPeer(hwnd))
        peer->SetFocus();
    return nullptr;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    if (r->peer)
        r->peer->Invalidate(rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    return IsWindow(hwnd);
}

BOOL UpdateWindow(HWND hwnd)
{
    WindowRecord* r = FindWindowRecord(hwnd);
    if (!r)
        return FALSE;
    if (r->peer)
        r->peer->Update();
    return TRUE;
}

// A batch of placements on the heap, owned by the caller from BeginDeferWindowPos until
// EndDeferWindowPos frees it.
struct HDWP__ {
    struct Placement {
        HWND hwnd;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Placement> placements;
};

HDWP BeginDeferWindowPos(int count)
{
    auto* batch = new HDWP__;
    batch->placements.reserve(static_cast<std::size_t>(std::max(count, 0)));
    return batch;
}

HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    // An unknown window is left out and the batch handed back unchanged, so a chain of calls goes
    // on.
    if (!batch || !IsWindow(hwnd))
        return batch;
    batch->placements.push_back({hwnd, x, y, cx, cy, flags});
    return batch;
}

BOOL EndDeferWindowPos(HDWP batch)
{
    if (!batch)
        return FALSE;
    std::unique_ptr<HDWP__> owned(batch);
    // Entries run in the order they were added, each sending its own messages; for a window
    // destroyed meanwhile SetWindowPos returns FALSE and the rest still run.
    for (const auto& p : owned->placements)
        SetWindowPos(p.hwnd, nullptr, p.x, p.y, p.cx, p.cy, p.flags);
    return TRUE;
}
