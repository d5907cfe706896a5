// Child controls coloured as their parent answers WM_CTLCOLOR...: called by
// the parent's paint, after the parent painted itself. Controls the toolkit
// draws over the parent (statics, buttons, check boxes, track bars) get the
// brush painted under them; controls with a background of their own (edits,
// list boxes) take the brush's colour. Both take the text colour.
#pragma once

#include "platform/ui/Messages.h"

class wxDC;

void PaintChildControlColors(HWND parent, wxDC& dc);
