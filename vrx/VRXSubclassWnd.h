// Window hooks: an object that is not the window's own class sees the
// window's messages first. Several hooks on one window form a chain in
// front of the window's own procedure; the newest hook sees a message first.
#pragma once

#include "platform/ui/Window.h"

class CWnd;

class CVRXSubclassWnd {
public:
    CVRXSubclassWnd() = default;
    CVRXSubclassWnd(const CVRXSubclassWnd&) = delete;
    CVRXSubclassWnd& operator=(const CVRXSubclassWnd&) = delete;
    // Unhooks when hooked.
    virtual ~CVRXSubclassWnd();

    // A handle hooks that window; none unhooks the window hooked now.
    BOOL HookWindow(HWND hwnd);
    BOOL HookWindow(CWnd* wnd);
    BOOL IsHooked() const { return m_hWnd != nullptr; }
    HWND GetHookedWindow() const { return m_hWnd; }

    // Passes the message on: to the next hook, else to the window's own
    // procedure. Derived hooks call it for what they do not consume.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT HookWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Hook(HWND hwnd);
    void Unhook();

    HWND m_hWnd = nullptr;
    WNDPROC m_pOldWndProc = nullptr;
    CVRXSubclassWnd* m_pNext = nullptr;
};
