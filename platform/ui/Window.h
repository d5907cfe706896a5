// The program's windows: handles, window procedures, messages, geometry,
// child controls by id and timers by id. No wxWidgets here: a window is a
// record behind its handle; when a peer factory is installed (WxWindowing),
// each window also gets an on-screen peer that turns toolkit events into
// messages. Without one, windows exist as message targets only.
//
// Window calls belong to the UI thread, except IsWindow, PostMessage and
// SendMessage, which any thread may call (a send from a worker runs on the
// UI thread through the dispatcher and waits).
#pragma once

#include "platform/ui/Messages.h"

#include <atomic>
#include <memory>
#include <string>

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

struct CREATESTRUCT {
    void* lpCreateParams;
    HWND hwndParent;
    UINT id;
    int cy;
    int cx;
    int y;
    int x;
    DWORD style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};

// The on-screen side of a window, made by the installed peer factory.
class WindowPeer {
public:
    virtual ~WindowPeer() = default;
    // Rectangle in parent client coordinates (screen for top-level windows).
    virtual void SetBounds(const RECT& rect) = 0;
    virtual void Show(bool show) = 0;
    virtual void Enable(bool enable) = 0;
    virtual void SetText(const std::string& text) = 0;
    // The text the user may have changed (edits, combo boxes); false when
    // the peer keeps none of its own.
    virtual bool GetText(std::string& text) const = 0;
    virtual void Invalidate(const RECT* rect, bool erase) = 0;
    virtual void Update() = 0;
    virtual void SetFocus() = 0;
    virtual void SetFont(HFONT font) = 0;
    // Control messages (BM_SETCHECK, CB_ADDSTRING, LVM_...); handled false
    // leaves the message to the default window procedure.
    virtual LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
    // Paints the client area into a device context (WM_PRINT).
    virtual void Print(HDC hdc, LPARAM flags) = 0;
    // Top-level windows: shows the window and runs the event loop until
    // EndModal; false when the peer cannot.
    virtual bool RunModal() { return false; }
    // The tip shown over the window (empty: none), at most maxWidth pixels
    // wide, hidden after autoPopMs.
    virtual void SetToolTip(const std::string& /*text*/, int /*maxWidth*/, int /*autoPopMs*/) {}
    virtual void EndModal() {}
    // Top-level windows: the state the toolkit has them in (SW_SHOWNORMAL,
    // SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED; -1 when the peer keeps none),
    // changing it (SW_MINIMIZE, SW_SHOWMAXIMIZED, SW_RESTORE, ...) and
    // bringing the window to the front.
    virtual int GetShowState() const { return -1; }
    virtual void SetShowState(int /*command*/) {}
    virtual void Raise() {}
    // Takes (true) or gives back the toolkit's mouse grab.
    virtual void SetCapture(bool /*on*/) {}
    // The window moved under another parent (none: it stands alone on the
    // screen, undecorated).
    virtual void Reparent(HWND /*newParent*/) {}
    // Top-level windows: the window manager's caption and frame on or off
    // (the style's WS_CAPTION), and a move by the mouse from a press at a
    // screen point, as a drag on the caption does.
    virtual void SetDecorated(bool /*on*/) {}
    virtual void BeginMoveDrag(POINT /*screen*/) {}
};

using WindowPeerFactory = std::unique_ptr<WindowPeer> (*)(HWND hwnd);

// Installs the factory (once, after the toolkit started).
void SetWindowPeerFactory(WindowPeerFactory factory);
WindowPeer* GetWindowPeer(HWND hwnd);

// The timer clock: the toolkit's event loop calls RunDueTimers when
// NextTimerDue says; without it, tests call RunDueTimers themselves.
using TimerScheduleHandler = void (*)(DWORD msFromNow);
void SetTimerScheduleHandler(TimerScheduleHandler handler);
// Sends WM_TIMER for every timer due at tick now; returns how many fired.
int RunDueTimers(DWORD now);
// Milliseconds from now to the next due timer, or -1 when none runs.
long NextTimerDue(DWORD now);

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, UINT id, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// From a worker, a send given its run's abandon flag is dropped (0) when the
// flag is set before the UI thread took it.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                    const std::atomic<bool>* abandon = nullptr);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }

HWND GetParent(HWND hwnd);
// Moves the window under another parent (none: a window of its own on the
// screen); its rectangle is kept as coordinates of the new parent. Returns
// the previous parent, null on failure.
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND hwnd);
int GetClassName(HWND hwnd, char* buffer, int size);
std::string GetWindowClass(HWND hwnd);
std::string GetWindowTextString(HWND hwnd);
BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* buffer, int size);
BOOL SetDlgItemText(HWND parent, int id, const char* text);

BOOL GetClientRect(HWND hwnd, RECT* rect);
// Screen coordinates.
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);
// Maps points from one window's client coordinates to another's (0 = screen).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Also minimises, maximises and restores (SW_MINIMIZE, SW_SHOWMAXIMIZED,
// SW_RESTORE, ...) after showing.
BOOL ShowWindow(HWND hwnd, int command);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);

// The placement of a top-level window. The current rectangle stands as the
// normal one (the toolkit does not give the rectangle a maximised window
// restores to); the minimised and maximised positions are -1.
struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Sets the normal rectangle, then the minimised or maximised state; whether
// the window is shown stays as it was.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL IsWindowVisible(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
HWND SetFocus(HWND hwnd);
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL UpdateWindow(HWND hwnd);

// Batched placement: the positions are applied together at the end.
struct HDWP__;
using HDWP = HDWP__*;
HDWP BeginDeferWindowPos(int count);
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDeferWindowPos(HDWP batch);

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Painting: inside WM_PAINT the window's peer has made the paint DC.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// The peer hands its paint DC in for the duration of one WM_PAINT.
void SetPaintDC(HWND hwnd, HDC hdc, bool erase);

// Rectangle helpers.
inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);

// The point of a mouse message.
inline int GET_X_LPARAM(LPARAM lParam) { return static_cast<short>(lParam & 0xFFFF); }
inline int GET_Y_LPARAM(LPARAM lParam) { return static_cast<short>((lParam >> 16) & 0xFFFF); }

// Moves a top-level window with the mouse from a press at that screen
// point until the button is released; FALSE for no such window.
BOOL BeginWindowMoveDrag(HWND hwnd, POINT screen);

// Window classes of the program's own windows: the procedure that new
// windows of the class start with. Built-in control classes ("Button",
// "Static", "Edit", ...) and unknown names start with DefWindowProc.
void RegisterWindowClass(const char* className, WNDPROC proc);

// The next CreateWindowEx on this thread calls hook(hwnd, context) right
// after the handle exists and before WM_NCCREATE (how CWnd attaches).
using CreationHook = void (*)(HWND hwnd, void* context);
void SetCreationHook(CreationHook hook, void* context);

// A control the program paints itself (a rich label over a "Static"):
// from then on its peer is a plain window that sends WM_PAINT and the
// mouse messages. Controls of the program's own classes always are.
void SetWindowPaintsItself(HWND hwnd);
bool WindowPaintsItself(HWND hwnd);

// The peer reports a size or position the user or the window manager gave.
void PeerBoundsChanged(HWND hwnd, const RECT& rect);
