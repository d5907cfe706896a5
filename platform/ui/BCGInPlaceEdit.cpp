/*
 * Runs a child edit control whose work is passed on by posted messages. Creation posts a private
 * message that later moves the focus in, and an ending key becomes a message to the parent list,
 * which does the actual teardown.
 */
#include "platform/ui/BCGInPlaceEdit.h"

const UINT BCGM_INPLACE_END = RegisterWindowMessage("BCGM_INPLACE_END");

namespace {
const UINT BCGM_INPLACE_FOCUS = RegisterWindowMessage("BCGM_INPLACE_FOCUS");
}

BOOL CBCGInPlaceEdit::Create(CWnd* list, const RECT& rect, const std::string& text, int maxLength)
{
    if (!CWnd::Create("Edit", text.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, rect, list, 0))
        return FALSE;
    SetFont(list->GetFont(), FALSE);
    // A limit of 0 asks the edit control for its largest length instead of forbidding input.
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxLength > 0 ? maxLength : 0));
    // Focused once the press that started the edit has been handled.
    PostMessage(BCGM_INPLACE_FOCUS);
    return TRUE;
}

BOOL CBCGInPlaceEdit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == BCGM_INPLACE_FOCUS) {
        SetFocus();
        return TRUE;
    }
    // Returning TRUE here consumes the key, so the base class never handles it. Enter posts 1 and
    // Escape posts 0.
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        if (CWnd* list = GetParent())
            list->PostMessage(BCGM_INPLACE_END, wParam == VK_RETURN ? 1 : 0, 0);
        *result = 1;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
