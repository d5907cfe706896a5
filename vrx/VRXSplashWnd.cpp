/*
 * Loads a bitmap, opens a popup of its size in the middle of the screen and copies the bitmap into
 * it on each paint. CreateSplash calls LoadBitmap first, because the window takes its size from
 * the fields LoadBitmap fills. A close request destroys the window only once m_bCloseAllowed is
 * set, which Close and the destructor do. A drag is worked out from the cursor and window
 * positions recorded at the button press, both in screen coordinates.
 */
#include "vrx/VRXSplashWnd.h"

#include "platform/ui/BitmapBlit.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/SysColors.h"
#include "vrx/VRXWinAppBase.h"

CSplashWnd::~CSplashWnd()
{
    if (IsWindow()) {
        m_bCloseAllowed = TRUE;
        DestroyWindow();
    }
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

BOOL CSplashWnd::LoadBitmap()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
    m_hBitmap = LoadBitmapResource(m_nBitmapId);
    BITMAP info{};
    if (!m_hBitmap || !GetObject(m_hBitmap, sizeof info, &info))
        return FALSE;
    m_nWidth = info.bmWidth;
    m_nHeight = info.bmHeight;
    return TRUE;
}

BOOL CSplashWnd::CreateSplash()
{
    // A bitmap that cannot be loaded gives a window of size 0.
    LoadBitmap();
    // A bitmap 600 pixels wide on a screen of 1920 starts at (1920 - 600) / 2 = 660.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - m_nWidth) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - m_nHeight) / 2;
    // A popup with a thin border only is undecorated, stays on top and has
    // no taskbar entry.
    CreateEx(0, "VRXSplashWnd", "", WS_POPUP | WS_BORDER,
             RECT{x, y, x + m_nWidth, y + m_nHeight}, nullptr, 0);
    if (m_bVisibleAtCreation)
        ShowWindow(SW_SHOW);
    return TRUE;
}

void CSplashWnd::Close()
{
    m_bCloseAllowed = TRUE;
    if (IsWindow())
        SendMessage(WM_CLOSE);
}

void CSplashWnd::Paint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    if (m_hBitmap)
        BitBltBitmap(hdc, 0, 0, m_hBitmap);
    EndPaint(m_hWnd, &ps);
    m_painted = true;
}

BOOL CSplashWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        *result = 0;
        return TRUE;
    case WM_ERASEBKGND:
        *result = 1;
        return TRUE;
    case WM_CLOSE:
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before
        // comparing. Other system commands go on to the base class.
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) != SC_CLOSE)
            break;
        if (m_bCloseAllowed)
            DestroyWindow();
        *result = 0;
        return TRUE;
    case WM_LBUTTONDOWN: {
        if (!m_bDragToMove)
            break;
        POINT at{};
        GetCursorPos(&at);
        RECT r;
        GetWindowRect(&r);
        m_dragStart = at;
        m_windowStart = POINT{r.left, r.top};
        m_dragging = true;
        break;
    }
    case WM_MOUSEMOVE:
        if (m_dragging) {
            POINT at{};
            GetCursorPos(&at);
            // Counted from the press, not from the last move: pressed at 500 with the window at
            // 300, a cursor now at 520 puts it at 300 + 520 - 500 = 320.
            SetWindowPos(nullptr, m_windowStart.x + at.x - m_dragStart.x, m_windowStart.y + at.y - m_dragStart.y,
                         0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case WM_LBUTTONUP:
        m_dragging = false;
        break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

CVRXSplashWnd::CVRXSplashWnd()
{
    if (CVRXWinAppBase* app = GetVRXApp()) {
        m_nBitmapId = app->m_nSplashBitmapId;
        m_bVisibleAtCreation = app->m_bSplashVisible;
    }
}
