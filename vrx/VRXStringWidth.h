// Widths of texts as a window's device context measures them.
#pragma once

#include "platform/ui/Wnd.h"
#include "platform/win/Collections.h"

// The widest of the texts in pixels, measured in a fresh device context of
// the window (the desktop's for none), that is in the context's default
// font and not in the font the window uses for itself; 0 for no texts.
int GetMaxStringWidth(const CWnd* wnd, const CStringArray& strings);
