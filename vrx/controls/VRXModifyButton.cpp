/*
 * Answers the button's own BN_CLICKED, which comes back to it as a reflected WM_COMMAND, by
 * running the linked edit's chooser; the message then still goes on to the base class.
 */
#include "vrx/controls/VRXModifyButton.h"

#include "platform/ui/ControlColors.h"
#include "vrx/controls/VRXEditFileOrFolder.h"

BOOL CVRXModifyButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == OCM__BASE + WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        OnClicked();
    return CVRXSkinButton::OnWndMsg(message, wParam, lParam, result);
}

void CVRXModifyButton::OnClicked()
{
    CWnd* parent = GetParent();
    // Without a linked edit or a parent a click does nothing.
    if (!m_pEdit || !parent)
        return;
    WPARAM edit = reinterpret_cast<WPARAM>(m_pEdit);
    parent->SendMessage(CVRXEditFileOrFolder::s_uiRegMsgId_OnClick, edit, 0);
    m_pEdit->Browse();
    parent->PostMessage(CVRXEditFileOrFolder::s_uiRegMsgId_Clicked, edit, 0);
}
