// The program's look of popup menus: asked each time a menu opens; true
// gives its background a gradient from the first colour at the top to the
// second at the bottom, false leaves the toolkit's.
#pragma once

#include "platform/ui/Messages.h"

using PopupMenuColours = bool (*)(COLORREF& top, COLORREF& bottom);
void SetPopupMenuColours(PopupMenuColours colours);

class wxMenu;
// Gives a menu about to open the program's look (the window layer calls it
// for every popup menu).
void ApplyPopupMenuLook(wxMenu& menu);
