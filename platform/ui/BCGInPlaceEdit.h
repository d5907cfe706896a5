// The text edit of a property list's in-place editing, over the value
// cell. Enter and Escape end the edit: the list receives
// BCGM_INPLACE_END (wParam 1 take the text, 0 drop it) after the key has
// been handled, so the edit is never destroyed inside its own key handling.
#pragma once

#include "platform/ui/Wnd.h"

#include <string>

extern const UINT BCGM_INPLACE_END;

class CBCGInPlaceEdit : public CWnd {
public:
    // The edit over the rectangle (client coordinates of the list), holding
    // the text and taking at most maxLength characters (0: any number).
    BOOL Create(CWnd* list, const RECT& rect, const std::string& text, int maxLength);
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
