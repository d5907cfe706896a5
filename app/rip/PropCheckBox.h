// The check box in the name cell of the ripping property items: where it
// lies, how it is drawn, and where the name goes beside it.
#pragma once

#include "platform/ui/Messages.h"

class CBCGProp;

namespace propcheckbox {

// The name cell shrunk by one pixel on every side, as wide as it is high,
// at the cell's left edge.
RECT SquareOf(const RECT& nameCell);
// The rest of the cell, from one pixel right of the square.
RECT NameBeside(const RECT& nameCell, const RECT& square);
// A sunken box inside the square, with a check mark when checked.
void Draw(HDC hdc, RECT square, bool checked);
// Toggles the flag when the item is enabled and the press lies in its box
// (found again from the item's name cell), repainting the box.
void ToggleOnPress(CBCGProp& item, POINT point, RECT& square, BYTE& checked);

} // namespace propcheckbox
