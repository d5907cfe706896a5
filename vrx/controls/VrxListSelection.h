// Selection helpers of the program's list views (the browse dialog's and
// the list forms').
#pragma once

#include "platform/ui/ListViewMessages.h"
#include "platform/ui/Wnd.h"

// Selects and focuses the row (other rows keep their state); with
// ensureVisible, scrolls it fully into view once selected. False for a row
// the list does not have.
BOOL SelectListItem(CWnd& list, int row, BOOL ensureVisible);
// Selects every row and focuses the first (Ctrl+A).
BOOL SelectAllListItems(CWnd& list);
// Whether a key pressed in a list is Ctrl+A: 'A' with Ctrl held.
bool IsSelectAllKey(const NMLVKEYDOWN& key);
