// CWnd: the C++ object of one of the program's windows. It owns the handle
// it created (or took over with SubclassWindow), routes the window's
// messages to its virtual WindowProc and offers the window calls as
// members. No wxWidgets here.
#pragma once

#include "platform/ui/Window.h"

#include <string>

class CCmdUI;

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Destroys the window when it still exists.
    virtual ~CWnd();

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The object attached to the handle; for a window no object owns, a
    // temporary object kept until the window is gone. Null for no window.
    static CWnd* FromHandle(HWND hwnd);
    // Only the attached object (null when none).
    static CWnd* FromHandlePermanent(HWND hwnd);

    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                CWnd* parent, UINT id);
    // Takes over an existing window: its messages go to this object first.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    virtual BOOL DestroyWindow();

    // Message entry: OnWndMsg, else DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Derived windows handle their messages here; true = handled.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Whether the command of a menu item or tool bar button of this
    // window can run now (WM_UPDATE_COMMAND_UI): a handler enables or
    // disables (and may check) it; the default says nothing.
    virtual void OnUpdateCommand(CCmdUI& /*cmdUI*/) {}
    // The window's procedure before this object (the control's own, or
    // the system default).
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the last message; the default does nothing.
    virtual void PostNcDestroy() {}
    // Called once the object is attached to its window (created or
    // subclassed); the default does nothing.
    virtual void PreSubclassWindow() {}

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);

    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    CWnd* GetWindow(UINT relation) const;
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ClientToScreen(POINT* point) const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void SetFocus();

    void SetWindowText(const char* text);
    void SetWindowText(const std::string& text) { SetWindowText(text.c_str()); }
    int GetWindowText(char* buffer, int size) const;
    std::string GetWindowText() const;
    void SetDlgItemText(int id, const char* text);
    std::string GetDlgItemText(int id) const;
    void SetFont(HFONT font, BOOL redraw = TRUE);
    HFONT GetFont() const;

    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();

private:
    static LRESULT StdWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void AttachOnCreate(HWND hwnd, void* self);
    void Attach(HWND hwnd);
    void Detach();

    WNDPROC m_superProc = nullptr;
};
