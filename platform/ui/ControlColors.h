// How a control asks its parent for its colours: the WM_CTLCOLOR... message
// of its kind, sent with a DC of the control's own; the answer is the brush
// returned and the text colour and background mode set on that DC.
#pragma once

#include "platform/ui/Brush.h"

// Reflected messages: a parent hands the control its own WM_CTLCOLOR...
// as OCM__BASE + message first, so that a control can colour itself.
constexpr UINT OCM__BASE = 0x2000;

// The WM_CTLCOLOR... message the control sends, or 0 for one that sends none.
// Read-only and disabled edits, check boxes, radio buttons, group boxes,
// statics and track bars ask as statics; push buttons as buttons.
UINT CtlColorMessage(HWND control);

struct ControlColors {
    HBRUSH brush = nullptr;    // none: the control keeps its own look
    bool textSet = false;
    COLORREF text = 0;
    bool transparent = false;  // TRANSPARENT background mode
    bool bkSet = false;
    COLORREF bk = 0;
};

// Sends the control's message to its parent with hdc; false when the
// control asks nothing or has no parent. The DC's attributes start afresh.
bool AskControlColors(HWND control, HDC hdc, ControlColors& colours);

// Fills the control's client area with the brush its parent answers to
// WM_CTLCOLORSTATIC, else with the button face colour (how the controls the
// window layer draws itself erase their background).
void FillParentBackground(HWND control, HDC hdc);

// Tab controls show this source's brush around and behind their tabs, lined
// up with their parent window; a null brush keeps the theme's look. A brush
// that cannot be painted removes the source for the rest of the run.
using TabBackgroundSource = HBRUSH (*)(HWND tab);
void SetTabBackgroundSource(TabBackgroundSource source);
// Null without a source.
HBRUSH GetTabBackgroundBrush(HWND tab);
