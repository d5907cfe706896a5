// The program's look of report lists' column headers. While the look is
// active (asked at each paint), its painter fills each column's rectangle
// and draws its border (pressed: the mouse button is down on it;
// highlighted: the pointer is over it) and the window layer draws the
// column's text; otherwise the toolkit draws the header.
#pragma once

#include "platform/ui/Messages.h"

using ListHeaderActive = bool (*)();
using ListHeaderPaint = void (*)(HDC hdc, const RECT& rect, bool pressed, bool highlighted);
void SetListHeaderLook(ListHeaderActive active, ListHeaderPaint paint);

class wxListCtrl;
// Lets the painter draw the list's header (the window layer calls it for
// every report list it makes).
void UseListHeaderLook(wxListCtrl* list);
