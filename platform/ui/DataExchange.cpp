/*
 * Finds the control a dialog exchange is at and remembers it, so that Fail can put the focus
 * there.
 */
#include "platform/ui/DataExchange.h"

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), id) : nullptr;
    if (!control)
        throw CNotSupportedException{};
    // Set only after a successful lookup; a missing id leaves the earlier control remembered.
    m_hWndLastControl = control;
    return control;
}

void CDataExchange::Fail()
{
    if (m_hWndLastControl)
        ::SetFocus(m_hWndLastControl);
    throw CUserException{};
}
