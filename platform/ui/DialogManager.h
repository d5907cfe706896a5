// The keyboard of dialogs and forms as the dialog manager has it, before
// the control with the focus sees the key:
// - Tab and Shift+Tab move the focus to the next (previous) visible,
//   enabled control with WS_TABSTOP in creation order, round the end;
// - Alt and a letter or digit marked with "&" in a control's text
//   ("&Aceptar": Alt+A) press a push button, check and click a check box
//   or radio button, and move the focus from a label or group box to the
//   next control that takes Tab;
// - in a dialog window of its own, Enter presses the push button with the
//   focus or else the default one (DM_GETDEFID, else IDOK), and Esc gives
//   the IDCANCEL command; a disabled one beeps. A form inside a window
//   leaves Enter and Esc to its controls.
// A control keeps a key it asks for with WM_GETDLGCODE (DLGC_WANTALLKEYS,
// DLGC_WANTTAB for Tab); a multi-line edit with ES_WANTRETURN keeps Enter,
// and an editor inside another control (a list's cell) keeps every key.
#pragma once

#include "platform/ui/Window.h"

#include <string>

// Presses a button as a click does (a check box changes, a radio button is
// checked first).
constexpr UINT BM_CLICK = 0x00F5;
// A dialog's default button: DM_GETDEFID answers MAKELPARAM(id,
// DC_HASDEFID), 0 when the dialog has none.
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr WORD DC_HASDEFID = 0x534B;
// What a control keeps of the keys the dialog manager handles (its answer
// to WM_GETDLGCODE, whose lParam is the key's MSG).
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD ES_WANTRETURN = 0x1000;

// The program's window with the keyboard focus; null when none has it.
HWND GetFocus();

// The character "&x" marks in a control's text, upper case; 0 when none
// ("&&" is an ampersand).
char MnemonicOf(const std::string& text);

// The control after (before) control in the dialog's tab order; the first
// (last) one for no control; null when none takes Tab.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);

// Handles a WM_KEYDOWN of a window in the dialog's top-level window: TRUE
// when the key was the dialog's (and must not reach the control). Keys of
// windows outside the dialog only press its mnemonics.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
