/*
 * Offers one command to its owner window. SendMessage returns after the handler has run, so its
 * Enable and SetCheck calls are already recorded when DoUpdate reads the answer.
 */
#include "platform/ui/CmdUI.h"

#include "platform/ui/Window.h"

void CCmdUI::Enable(BOOL on)
{
    m_enabled = on != FALSE;
    m_answered = true;
}

void CCmdUI::SetCheck(int check)
{
    m_checked = check != 0;
    m_answered = true;
}

bool CCmdUI::DoUpdate(HWND owner)
{
    if (m_nID == 0 || !IsWindow(owner))
        return false;
    SendMessage(owner, WM_UPDATE_COMMAND_UI, m_nID, reinterpret_cast<LPARAM>(this));
    return m_answered;
}
