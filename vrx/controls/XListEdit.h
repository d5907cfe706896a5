// CXListEdit: the text edit of an in-place cell edit, placed over the cell.
// Enter and Escape end the edit: the list receives WM_XLISTEDIT_END
// (wParam 1 accept, 0 cancel) after the key has been handled, so the edit
// is never destroyed inside its own key handling.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>

extern const UINT WM_XLISTEDIT_END;

class CXListEdit : public CWnd {
public:
    // The edit over the rectangle (client coordinates of the list) holding
    // the text, with the keyboard focus.
    BOOL Create(CWnd* list, const RECT& rect, const std::string& text);
    std::string GetText() const { return GetWindowText(); }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
