/*
 * Keeps a linked chain of hooks for each hooked window, with the newest hook in a map by window
 * handle and the others behind it through m_pNext. The first hook replaces the window's procedure
 * and the last one to go puts it back; hooks in between change only the map and the links.
 * HookWndProc gives each message but WM_NCDESTROY to the newest hook, whose WindowProc passes it
 * along.
 */
#include "vrx/VRXSubclassWnd.h"

#include "platform/ui/Wnd.h"

#include <map>

namespace {

// Window handle -> its first (newest) hook.
std::map<HWND, CVRXSubclassWnd*>& hookMap()
{
    static std::map<HWND, CVRXSubclassWnd*> map;
    return map;
}

CVRXSubclassWnd* firstHook(HWND hwnd)
{
    auto it = hookMap().find(hwnd);
    return it == hookMap().end() ? nullptr : it->second;
}

} // namespace

CVRXSubclassWnd::~CVRXSubclassWnd()
{
    if (m_hWnd)
        Unhook();
}

BOOL CVRXSubclassWnd::HookWindow(HWND hwnd)
{
    if (m_hWnd)
        Unhook();
    if (hwnd && ::IsWindow(hwnd))
        Hook(hwnd);
    return TRUE;
}

BOOL CVRXSubclassWnd::HookWindow(CWnd* wnd)
{
    return HookWindow(wnd ? wnd->m_hWnd : nullptr);
}

void CVRXSubclassWnd::Hook(HWND hwnd)
{
    m_hWnd = hwnd;
    m_pNext = firstHook(hwnd);
    hookMap()[hwnd] = this;
    // The window already reports HookWndProc as its procedure, so a later hook copies the original
    // from the one before it.
    if (m_pNext)
        m_pOldWndProc = m_pNext->m_pOldWndProc;
    else
        m_pOldWndProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookWndProc)));
}

void CVRXSubclassWnd::Unhook()
{
    CVRXSubclassWnd* first = firstHook(m_hWnd);
    if (first == this) {
        if (m_pNext) {
            hookMap()[m_hWnd] = m_pNext;
        } else {
            hookMap().erase(m_hWnd);
            ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldWndProc));
        }
    } else {
        for (CVRXSubclassWnd* h = first; h; h = h->m_pNext)
            if (h->m_pNext == this) {
                h->m_pNext = m_pNext;
                break;
            }
    }
    m_pOldWndProc = nullptr;
    m_pNext = nullptr;
    m_hWnd = nullptr;
}

LRESULT CVRXSubclassWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pNext)
        return m_pNext->WindowProc(message, wParam, lParam);
    return ::CallWindowProc(m_pOldWndProc, m_hWnd, message, wParam, lParam);
}

LRESULT CVRXSubclassWnd::HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CVRXSubclassWnd* first = firstHook(hwnd);
    if (!first)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    if (message != WM_NCDESTROY)
        return first->WindowProc(message, wParam, lParam);
    // Read first, because Unhook clears it. The handle is about to end, so the hooks come off
    // without seeing this message.
    WNDPROC original = first->m_pOldWndProc;
    while (CVRXSubclassWnd* hook = firstHook(hwnd))
        hook->Unhook();
    return ::CallWindowProc(original, hwnd, message, wParam, lParam);
}
