/*
 * Ties a form view's messages to its page stack, from hiding the placeholder to destroying the
 * main pages.
 */
#include "vrx/StackedFormView.h"

CStackedFormView::CStackedFormView(UINT placeholderId, UINT templateId, UINT titleId)
    : CVRXResizeableFormView(templateId, TRUE), CStackedDlgOrFormView(this, placeholderId, titleId)
{
}

void CStackedFormView::OnInitialUpdate()
{
    CVRXResizeableFormView::OnInitialUpdate();
    if (!m_nPlaceholderId)
        return;
    if (CWnd* placeholder = GetDlgItem(static_cast<int>(m_nPlaceholderId)))
        placeholder->ShowWindow(SW_HIDE);
    // Lets Tab navigation reach the controls inside the child pages.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
}

void CStackedFormView::OnLayoutChanged()
{
    PlacePage(GetActivePage());
}

BOOL CStackedFormView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Runs before the base class, while the form's window still exists.
    if (message == WM_DESTROY)
        DestroyMainPages();
    return CVRXResizeableFormView::OnWndMsg(message, wParam, lParam, result);
}
