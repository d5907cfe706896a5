// The widget behind a window and back, for code that hands a window to a
// toolkit module (the web view). Names the toolkit's window class without
// including any of its headers.
#pragma once

#include "platform/ui/Messages.h"

class wxWindow;

// The widget that shows the window, or null.
wxWindow* WxWidgetOf(HWND hwnd);
// The program's window that a widget (or its nearest parent with one)
// shows, or null.
HWND WindowOfWidget(wxWindow* widget);
