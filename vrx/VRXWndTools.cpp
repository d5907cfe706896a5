/*
 * Helpers that shorten texts to a pixel width and that move, show, recreate or annotate a window's
 * child controls. The text functions take their measuring as a callback, so the same loop serves a
 * device context or another source of widths, and CompactPathToFit falls back on
 * FitTextWithEllipsis for the last name. The child functions walk the direct children with
 * GetWindow and convert their screen rectangles to the parent's client coordinates before
 * comparing or moving. The placement functions at the end work from the desktop's work area.
 */
#include "vrx/VRXWndTools.h"

#include "platform/ui/Gdi.h"
#include "platform/ui/SysColors.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXVisualManager.h"

#include <algorithm>
#include <strings.h>

namespace {

bool isContinuationByte(char c)
{
    // UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 masked gives 0x80 and matches, while
    // the lead byte 0xC3 gives 0xC0 and does not.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte position of the character boundary at or before the position.
std::size_t characterStart(const std::string& text, std::size_t at)
{
    at = std::min(at, text.size());
    // The end of the text counts as a boundary and is not read. In a text starting with the bytes
    // C3 A9, position 1 moves back to 0, so the character is dropped whole.
    while (at > 0 && at < text.size() && isContinuationByte(text[at]))
        --at;
    return at;
}

} // namespace

bool FitTextWithEllipsis(const RECT& rect, const TextMeasure& measure, std::string& text)
{
    int available = RectWidth(rect);
    // One pixel of the width stays free, unless that would leave none.
    if (available > 1)
        --available;
    int fit = 0, width = 0;
    if (!measure(text, available, fit, width))
        return false;
    std::string result = text;
    // Texts are UTF-8: the prefix always ends on a whole character.
    std::size_t remaining = characterStart(text, static_cast<std::size_t>(std::max(fit, 0)));
    // With 10 pixels per character and 100 available, a text of 12 characters has fit 10. The
    // prefixes of 10, 9 and 8 plus the dots measure 130, 120 and 110; the one of 7 measures 100
    // and is taken.
    while (width > available) {
        // At least one character has to stand before the dots. This test also keeps remaining - 1
        // below from wrapping round.
        if (remaining < 1)
            return false;
        result = text.substr(0, remaining) + "...";
        int ignored = 0;
        if (!measure(result, available, ignored, width))
            return false;
        remaining = characterStart(text, remaining - 1);
    }
    text = result;
    return true;
}

bool FitTextWithEllipsis(const RECT& rect, HDC hdc, std::string& text)
{
    return FitTextWithEllipsis(
        rect,
        [hdc](const std::string& t, int maxWidth, int& fit, int& width) {
            SIZE extent{0, 0};
            if (!GetTextExtentExPoint(hdc, t.c_str(), static_cast<int>(t.size()), maxWidth, &fit, &extent))
                return false;
            width = extent.cx;
            return true;
        },
        text);
}

bool CompactPathToFit(const RECT& rect, const TextMeasure& measure, std::string& path)
{
    int available = RectWidth(rect);
    if (available > 1)
        --available;
    auto fits = [&](const std::string& t) {
        int fit = 0, width = 0;
        // A text that cannot be measured counts as one that does not fit.
        return measure(t, available, fit, width) && width <= available;
    };
    if (fits(path))
        return true;
    std::size_t sep = path.find_last_of("/\\");
    // Without a folder part before the last separator there is no middle to drop, so the whole
    // text is cut at its end.
    if (sep == std::string::npos || sep == 0)
        return FitTextWithEllipsis(rect, measure, path);
    std::string name = path.substr(sep);
    // The separator stays with the name while the folder part loses one character a turn:
    // "/home/music/song.mp3" is tried as "/home/musi.../song.mp3" first and as ".../song.mp3"
    // last.
    for (std::size_t keep = characterStart(path, sep - 1);; keep = characterStart(path, keep - 1)) {
        std::string candidate = path.substr(0, keep) + "..." + name;
        if (fits(candidate)) {
            path = candidate;
            return true;
        }
        if (keep == 0)
            break;
    }
    // Even the bare dots were too wide, so the separator goes too and the name is shortened alone.
    // The caller's path is assigned only after that succeeded.
    name.erase(0, 1);
    if (!FitTextWithEllipsis(rect, measure, name))
        return false;
    path = name;
    return true;
}

bool RecreateCtrlWithStyle(CWnd* control, CWnd* parent, DWORD remove, DWORD add)
{
    if (!control || !parent || !control->IsWindow())
        return false;
    DWORD style = control->GetStyle();
    // A bit present in both remove and add ends up set.
    DWORD next = (style & ~remove) | add;
    if (next == style)
        return false;
    // Place, id, class and extended style are read from the live window, so all of this has to
    // happen before DestroyWindow.
    RECT r;
    control->GetWindowRect(&r);
    parent->ScreenToClient(&r);
    UINT id = static_cast<UINT>(control->GetDlgCtrlID());
    std::string cls = GetWindowClass(control->m_hWnd);
    DWORD ex = control->GetExStyle();
    control->DestroyWindow();
    if (!control->CreateEx(ex, cls.c_str(), "", next, r, parent, id))
        return false;
    control->SetFont(parent->GetFont(), FALSE);
    return true;
}

void ShiftChildCtrls(CWnd* parent, int dy, int y, bool grow, bool above)
{
    if (!parent || !parent->IsWindow())
        return;
    bool moved = false;
    for (HWND c = GetWindow(parent->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        parent->ScreenToClient(&r);
        // Both comparisons are strict: a child whose top equals y stays where it is in either
        // direction.
        if (above ? r.top < y : r.top > y) {
            SetWindowPos(c, nullptr, r.left, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            moved = true;
        }
    }
    if (moved && grow) {
        RECT w;
        parent->GetWindowRect(&w);
        // The outer size is changed by dy, so a negative dy shrinks the parent.
        parent->SetWindowPos(nullptr, 0, 0, RectWidth(w), RectHeight(w) + dy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void ShowChildCtrlsInRect(CWnd* parent, const RECT& rect, bool hide)
{
    if (!parent)
        return;
    for (HWND c = GetWindow(parent->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        parent->ScreenToClient(&r);
        // Only the child's top left corner decides; PtInRect leaves out the right and bottom
        // edges.
        if (PtInRect(&rect, POINT{r.left, r.top}))
            ShowWindow(c, hide ? SW_HIDE : SW_SHOW);
    }
}

bool IsWindowClass(HWND hwnd, const char* className)
{
    char name[256];
    if (!GetClassName(hwnd, name, sizeof name))
        return false;
    // Window class names are compared without regard to case.
    return ::strcasecmp(name, className) == 0;
}

BOOL SetDlgItemTextIfChanged(CWnd* dialog, int id, const char* text)
{
    HWND ctl = dialog ? GetDlgItem(dialog->m_hWnd, id) : nullptr;
    if (!ctl)
        return FALSE;
    if (GetWindowTextString(ctl) == (text ? text : ""))
        return TRUE;
    InvalidateRect(ctl, nullptr, TRUE);
    return SetWindowText(ctl, text);
}

void CreateChildToolTips(CWnd* parent, CToolTipCtrl* tooltip, int maxWidth, int autoPopMs)
{
    if (!parent || !tooltip || !tooltip->Create(parent->m_hWnd))
        return;
    tooltip->Activate(TRUE);
    tooltip->SetDelayTime(TTDT_AUTOPOP, autoPopMs);
    tooltip->SetMaxTipWidth(maxWidth > 0 ? maxWidth : GetSystemMetrics(SM_CXSCREEN) / 4);
    for (HWND c = GetWindow(parent->m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        std::string text;
        if (FindStringResource(static_cast<UINT>(GetDlgCtrlID(c)), text))
            tooltip->AddTool(c, text.c_str());
        else
            tooltip->AddTool(c, LPSTR_TEXTCALLBACK);
    }
}

void RelayToolTipMouseEvent(const MSG* msg, CWnd* window, CToolTipCtrl* tooltip)
{
    if (!msg || !window || !tooltip || msg->message < WM_MOUSEMOVE || msg->message > WM_MOUSEWHEEL ||
        !CVRXVisualManager::GetInstance().m_tooltipsEnabled)
        return;
    MSG relayed = *msg;
    HWND child = msg->hwnd;
    // Climbs to the ancestor that is a direct child of the window. A message for the window
    // itself, or for one outside it, ends at null and is not relayed.
    while (child && ::GetParent(child) != window->m_hWnd)
        child = ::GetParent(child);
    relayed.hwnd = child;
    if (child && tooltip->IsWindow())
        tooltip->RelayEvent(relayed, msg->hwnd);
}

void MaximizeToWorkArea(MINMAXINFO* info)
{
    RECT area;
    if (GetWorkArea(&area)) {
        info->ptMaxPosition = POINT{area.left, area.top};
        info->ptMaxSize = POINT{RectWidth(area), RectHeight(area)};
    } else {
        info->ptMaxPosition = POINT{0, 0};
        info->ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    }
}

namespace {

RECT WorkArea()
{
    // Filled with the whole screen beforehand, as the result of GetWorkArea is not checked here.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWorkArea(&area);
    return area;
}

HWND TopLevelOf(HWND hwnd)
{
    // An owner may be a control deep inside a dialog; the climb stops at the first window without
    // WS_CHILD.
    while (hwnd && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        hwnd = ::GetParent(hwnd);
    return hwnd;
}

} // namespace

void CentreOnOwner(CWnd* window, const CWnd* owner)
{
    RECT around = WorkArea(), r;
    if (HWND top = TopLevelOf(owner ? owner->m_hWnd : nullptr))
        ::GetWindowRect(top, &around);
    window->GetWindowRect(&r);
    // An owner from 100 to 900 and a window 400 wide give x = 100 + (800 - 400) / 2 = 300. The
    // result is not held inside the work area; KeepInWorkArea does that.
    window->SetWindowPos(nullptr, around.left + (RectWidth(around) - RectWidth(r)) / 2,
                         around.top + (RectHeight(around) - RectHeight(r)) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KeepInWorkArea(CWnd* window)
{
    const RECT area = WorkArea();
    RECT r;
    window->GetWindowRect(&r);
    // In an area from 0 to 1920, a window 300 wide at 1800 moves to 1620. For one 2000 wide the
    // inner limit is -80, and the outer max brings it back to 0, so the left edge wins.
    const int x = std::max<int>(area.left, std::min<int>(r.left, area.right - RectWidth(r)));
    const int y = std::max<int>(area.top, std::min<int>(r.top, area.bottom - RectHeight(r)));
    if (x != r.left || y != r.top)
        window->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
