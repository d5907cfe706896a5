/*
 * Shows the newest video frame in a normal window, a full-screen window, or both, each painted
 * from the same stored frame. Apply and SetFrame leave their data under m_mutex from whatever
 * thread they are called on. The window work then goes through OnUiThread to ApplyNow, RepaintNow
 * and DestroyNow, which take up that data on the UI thread. The object has to be held by a
 * shared_ptr, because posted calls keep a reference to it. The destructor closes no window, so
 * Destroy has to come before the last reference goes.
 */
#include "platform/filters/VideoWindow.h"

#include "platform/ui/BitmapBlit.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiBitmap.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/UiDispatcher.h"

#include <algorithm>

namespace {

// Both ranges include their ends: 0x100 to 0x108 for keys and 0x200 to 0x20D for the mouse.
bool ForwardsToDrain(UINT message)
{
    return (message >= WM_KEYDOWN && message <= WM_KEYDOWN + 8) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEMOVE + 13);
}

// The largest rectangle of the frame's aspect centred in the client area.
RECT FittedRect(const RECT& client, int width, int height)
{
    LONG cw = RectWidth(client), ch = RectHeight(client);
    // Tries the full width first and falls back to the full height if that is too tall. A
    // 1920x1080 frame in a 640x480 client gets h = 360 and y = 60; a 640x480 frame in 800x300
    // would need h = 600, so it becomes 400x300 at x = 200. The max calls keep a zero frame size
    // from dividing by zero.
    LONG w = cw, h = cw * height / std::max(width, 1);
    if (h > ch) {
        h = ch;
        w = ch * width / std::max(height, 1);
    }
    LONG x = (cw - w) / 2, y = (ch - h) / 2;
    return {x, y, x + w, y + h};
}

} // namespace

CVideoWindow::CVideoWindow()
{
    static bool registered = false;
    if (!registered) {
        RegisterWindowClass(kClassName, &CVideoWindow::WindowProc);
        registered = true;
    }
}

CVideoWindow::~CVideoWindow() = default;

void CVideoWindow::OnUiThread(void (CVideoWindow::*call)())
{
    if (ui::IsUiThread()) {
        (this->*call)();
        return;
    }
    // The captured shared_ptr keeps the object alive until the posted call has run, even if the
    // renderer lets go of it meanwhile.
    ui::Post([self = shared_from_this(), call] { (self.get()->*call)(); });
}

void CVideoWindow::Apply(const VideoWindowSettings& settings)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // ApplyNow reads m_wanted when it runs, so of several quick calls the last settings win.
        m_wanted = settings;
    }
    OnUiThread(&CVideoWindow::ApplyNow);
}

void CVideoWindow::Repaint()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One posted repaint is enough for any number of frames, since Paint takes the newest; a
        // busy UI thread is not flooded.
        if (m_repaintPosted)
            return;
        m_repaintPosted = true;
    }
    OnUiThread(&CVideoWindow::RepaintNow);
}

void CVideoWindow::Destroy()
{
    OnUiThread(&CVideoWindow::DestroyNow);
}

void CVideoWindow::SetFrame(VideoFrame frame)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = std::move(frame);
    }
    Repaint();
}

bool CVideoWindow::CopyFrame(VideoFrame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock, so Paint can draw without holding up SetFrame.
    frame = m_frame;
    return !frame.pixels.empty();
}

HWND CVideoWindow::MakeWindow(HWND parent, DWORD style, const RECT& rect)
{
    HWND hwnd = CreateWindowEx(0, kClassName, m_applied.caption.c_str(), style, rect.left, rect.top, RectWidth(rect),
                               RectHeight(rect), parent, 0, nullptr);
    if (hwnd) {
        SetWindowPaintsItself(hwnd);
        // Set only after creation: messages sent during CreateWindowEx find no object and get the
        // default handling in WindowProc.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    return hwnd;
}

void CVideoWindow::ApplyNow()
{
    VideoWindowSettings wanted;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wanted = m_wanted;
    }
    bool child = (wanted.style & WS_CHILD) != 0;
    // A new owner or a switch between child and top-level needs a new window; other changes are
    // made to the existing one. The comparison needs the old m_applied, so it comes before the
    // assignment.
    bool rebuild = !m_window || wanted.owner != m_applied.owner || child != ((m_applied.style & WS_CHILD) != 0);
    m_applied = wanted;
    if (rebuild) {
        if (m_window)
            DestroyWindow(m_window);
        m_window = nullptr;
        // A child without an owner gets no window; m_window stays null, so the next Apply tries
        // again.
        if (!child || wanted.owner)
            m_window = MakeWindow(child ? wanted.owner : nullptr, child ? WS_CHILD : WS_POPUP, wanted.position);
    }
    if (m_window) {
        SetWindowText(m_window, wanted.caption.c_str());
        const RECT& r = wanted.position;
        MoveWindow(m_window, r.left, r.top, RectWidth(r), RectHeight(r), TRUE);
        // The normal window is hidden while full-screen mode is on.
        bool shown = wanted.visible && (wanted.style & WS_VISIBLE) && !wanted.fullScreen;
        ShowWindow(m_window, shown ? SW_SHOW : SW_HIDE);
    }
    if (wanted.fullScreen && !m_fullScreen) {
        RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        m_fullScreen = MakeWindow(nullptr, WS_POPUP, screen);
        if (m_fullScreen)
            ShowWindow(m_fullScreen, SW_SHOW);
    } else if (!wanted.fullScreen && m_fullScreen) {
        DestroyWindow(m_fullScreen);
        m_fullScreen = nullptr;
    }
}

void CVideoWindow::RepaintNow()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before invalidating, so a frame stored from here on posts a repaint of its own.
        m_repaintPosted = false;
    }
    for (HWND hwnd : {m_window, m_fullScreen})
        if (hwnd)
            InvalidateRect(hwnd, nullptr, FALSE);
}

void CVideoWindow::DestroyNow()
{
    for (HWND* hwnd : {&m_window, &m_fullScreen}) {
        if (*hwnd)
            DestroyWindow(*hwnd);
        *hwnd = nullptr;
    }
}

void CVideoWindow::Paint(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    // Leaves black bars wherever the fitted picture does not reach.
    FillSolidRect(hdc, client, RGB(0, 0, 0));
    VideoFrame frame;
    if (CopyFrame(frame)) {
        HBITMAP bitmap = CreateBitmap(frame.width, frame.height, 1, 32, frame.pixels.data());
        StretchBltBitmap(hdc, FittedRect(client, frame.width, frame.height), bitmap);
        DeleteObject(bitmap);
    }
    EndPaint(hwnd, &paint);
}

LRESULT CVideoWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CVideoWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_PAINT) {
        self->Paint(hwnd);
        return 0;
    }
    // Claims the background as erased: Paint fills the whole client area, and erasing first would
    // only flicker.
    if (message == WM_ERASEBKGND)
        return 1;
    if (ForwardsToDrain(message) && self->m_applied.drain) {
        PostMessage(self->m_applied.drain, message, wParam, lParam);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
