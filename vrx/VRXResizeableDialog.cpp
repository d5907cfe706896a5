/*
 * Routes a dialog's messages through the resize engine before the plain dialog handling. Messages
 * that the engine and the colour handler leave are matched against three cases of its own, and the
 * rest go to CDialog.
 */
#include "vrx/VRXResizeableDialog.h"

#include "vrx/VRXWinAppBase.h"

CVRXResizeableDialog::CVRXResizeableDialog(UINT templateId, CWnd* parent, BOOL sizeGrip)
    : CDialog(templateId, parent), CResizeableWnd(this, sizeGrip)
{
}

BOOL CVRXResizeableDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    Init();
    return TRUE;
}

BOOL CVRXResizeableDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandleWndMsg(message, wParam, lParam, result) || OnCtlColorMsg(message, wParam, lParam, result))
        return TRUE;
    switch (message) {
    case WM_SYSCOMMAND:
        *result = OnSysCommand(static_cast<UINT>(wParam), lParam);
        return TRUE;
    case WM_SIZE:
        *result = DefWindowProc(message, wParam, lParam);
        OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        *result = DefWindowProc(message, wParam, lParam);
        return TRUE;
    }
    BOOL handled = CDialog::OnWndMsg(message, wParam, lParam, result);
    if (message == WM_NOTIFY)
        ReapplySizeOnRequest(lParam);
    return handled;
}

LRESULT CVRXResizeableDialog::OnSysCommand(UINT command, LPARAM lParam)
{
    // The system uses the low four bits of the command itself: a caption drag arrives as 0xF012,
    // and the mask makes it SC_MOVE, 0xF010.
    bool move = (command & 0xFFF0) == SC_MOVE;
    // Raised before the default handling of a move and lowered after it returns, so code that runs
    // in between can see that a move is on.
    if (move)
        m_defer.moving = 1;
    // The application takes a minimise while it shows a modal dialog.
    auto* app = dynamic_cast<CVRXWinAppBase*>(AfxGetApp());
    bool taken = app && app->MinimizeWithModalDialog(command);
    LRESULT result = taken ? 0 : DefWindowProc(WM_SYSCOMMAND, command, lParam);
    if (move || taken)
        m_defer.moving = 0;
    return result;
}
