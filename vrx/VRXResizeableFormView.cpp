/*
 * Runs a dialog template as a form that follows its own size. Create builds the window, gives it
 * its id and then calls OnInitialUpdate; messages go to the resize engine first and to CDialog
 * last.
 */
#include "vrx/VRXResizeableFormView.h"

CVRXResizeableFormView::CVRXResizeableFormView(UINT templateId, BOOL sizeGrip)
    : CDialog(templateId, nullptr), CResizeableWnd(this, sizeGrip)
{
}

BOOL CVRXResizeableFormView::Create(CWnd* parent, UINT id)
{
    if (!CDialog::Create(m_nIDTemplate, parent))
        return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWLP_ID, id);
    // Comes last, so an override finds the window created and its id set.
    OnInitialUpdate();
    return TRUE;
}

BOOL CVRXResizeableFormView::OnInitDialog()
{
    Init();
    return TRUE;
}

BOOL CVRXResizeableFormView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (HandleWndMsg(message, wParam, lParam, result) || OnCtlColorMsg(message, wParam, lParam, result))
        return TRUE;
    if (message == WM_SIZE) {
        *result = DefWindowProc(message, wParam, lParam);
        OnSizeForm(static_cast<UINT>(wParam), LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
        return TRUE;
    }
    BOOL handled = CDialog::OnWndMsg(message, wParam, lParam, result);
    if (message == WM_NOTIFY)
        ReapplySizeOnRequest(lParam);
    return handled;
}
