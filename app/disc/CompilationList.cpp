#include "app/disc/CompilationList.h"

BOOL CCompilationList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_KEYDOWN && wParam == VK_DELETE && GetParent()) {
        GetParent()->PostMessage(WM_COMMAND, kDeleteCommand, 0);
        *result = 0;
        return TRUE;
    }
    return CXListCtrl::OnWndMsg(message, wParam, lParam, result);
}
