// Themed drawing of standard control parts through the toolkit's native
// renderer, or the plain generic look where visual styles are off.
#pragma once

#include "platform/ui/Messages.h"

namespace ui {

// Whether visual styles are present; on by default, switched off for the
// classic look (and by tests of it).
bool VisualStylesAvailable();
void SetVisualStylesAvailable(bool available);

enum class ThemePart { PushButton, CheckBox, RadioButton, ComboDropDown, SizeBox };

// state: 1 normal, 2 hot, 3 pressed, 4 disabled; +4 checked (check and
// radio boxes). False when nothing could be drawn.
bool DrawThemePart(HWND hwnd, HDC hdc, ThemePart part, int state, const RECT& rect, bool themed);

} // namespace ui
