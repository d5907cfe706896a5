// The splash window shown while the program starts: a bitmap in a
// borderless, stay-on-top window without a taskbar entry. It lives on the
// UI thread; start-up lets it paint between its steps. WM_CLOSE is ignored
// until closing is allowed; dragging it moves it.
#pragma once

#include "platform/ui/GdiBitmap.h"
#include "platform/ui/Wnd.h"

class CSplashWnd : public CWnd {
public:
    CSplashWnd() = default;
    ~CSplashWnd() override;

    // The bitmap resource; FALSE when it cannot be loaded.
    virtual BOOL LoadBitmap();
    // Creates the window (of the bitmap's size, centred on the screen,
    // shown when visible at creation); TRUE.
    virtual BOOL CreateSplash();
    // Lets WM_CLOSE through and closes the window.
    void Close();
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Whether it has painted itself on the screen once.
    bool HasPainted() const { return m_painted; }

    UINT m_nBitmapId = 0;
    BOOL m_bCloseAllowed = FALSE;
    BOOL m_bDragToMove = TRUE;
    BOOL m_bVisibleAtCreation = TRUE;
    int m_nWidth = 0;
    int m_nHeight = 0;

private:
    void Paint();

    HBITMAP m_hBitmap = nullptr;
    bool m_painted = false;
    bool m_dragging = false;
    POINT m_dragStart{};   // screen point of the press
    POINT m_windowStart{}; // window origin at the press
};

// The framework's splash: bitmap and visibility from the application base.
class CVRXSplashWnd : public CSplashWnd {
public:
    CVRXSplashWnd();
};
