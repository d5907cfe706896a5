/*
 * Routes a button's messages through extra repainting when the ClearType workaround is on, and
 * hands them straight to CWnd when it is off. A click or key starts a pause timer whose end
 * repaints the button; OnTimer may then start a second, shorter timer for one more repaint.
 */
#include "vrx/controls/VRXButton.h"

#include "vrx/UxTheme.h"

CVRXButton::CVRXButton() : m_workaround(CUxTheme::IsClearTypeEnabled() && !CUxTheme::IsThemeEnabled())
{
}

void CVRXButton::PreSubclassWindow()
{
    CUxTheme::MarkThemeAwareButton(m_hWnd);
}

BOOL CVRXButton::OnEraseBkgnd(HDC hdc)
{
    return SUCCEEDED(CUxTheme::DrawParentBackground(m_hWnd, hdc, nullptr)) ? TRUE : FALSE;
}

BOOL CVRXButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (!m_workaround)
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    switch (message) {
    case WM_ERASEBKGND:
        OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
        *result = TRUE;
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_KEYDOWN:
        *result = DefWindowProc(message, wParam, lParam);
        StartPause(message == WM_LBUTTONDOWN);
        return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        *result = DefWindowProc(message, wParam, lParam);
        Repaint();
        return TRUE;
    case WM_TIMER:
        if (wParam != kRepaintTimer && wParam != kPauseTimer)
            break;
        *result = DefWindowProc(message, wParam, lParam);
        OnTimer(wParam);
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CVRXButton::StartPause(bool repaintAfter)
{
    // A click repaints after about 250 ms and again about 100 ms later, a key only once; the OR
    // keeps a click's second repaint when a key follows within the pause.
    m_repaintAfterPause = m_repaintAfterPause || repaintAfter;
    SetTimer(kPauseTimer, kPauseMs);
}

void CVRXButton::OnTimer(UINT_PTR id)
{
    KillTimer(id);
    Repaint();
    if (id == kPauseTimer && m_repaintAfterPause) {
        m_repaintAfterPause = false;
        SetTimer(kRepaintTimer, kRepaintMs);
    }
}
