/*
 * Creates the edit window over a cell, gives it the focus through a message posted to itself, and
 * turns Enter and Escape into a posted message to the parent list, which then reads the text and
 * destroys the window.
 */
#include "vrx/controls/XListEdit.h"

const UINT WM_XLISTEDIT_END = RegisterWindowMessage("WM_XLISTEDIT_END");

namespace {

const UINT WM_XLISTEDIT_FOCUS = RegisterWindowMessage("WM_XLISTEDIT_FOCUS");

} // namespace

BOOL CXListEdit::Create(CWnd* list, const RECT& rect, const std::string& text)
{
    if (!CWnd::Create("Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, list, 0))
        return FALSE;
    SetFont(list->GetFont(), FALSE);
    // Focused once the click that started the edit has been handled.
    PostMessage(WM_XLISTEDIT_FOCUS);
    return TRUE;
}

BOOL CXListEdit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_XLISTEDIT_FOCUS) {
        SetFocus();
        return TRUE;
    }
    // Handled here and not passed on, so the edit control itself does not act on either key.
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        if (CWnd* list = GetParent())
            list->PostMessage(WM_XLISTEDIT_END, wParam == VK_RETURN ? 1 : 0, 0);
        *result = 1;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
