// Alt and a letter or digit press the visible, enabled push button of a
// form whose text marks that character with "&" ("&Convertir": Alt+C), as
// the dialog manager has it.
#pragma once

#include "platform/ui/Wnd.h"

// The key is a virtual-key code; true when it pressed a button (the form
// got the button's BN_CLICKED).
bool PressMnemonicButton(CWnd& form, WPARAM key);

// Whether the window lies in the form's top-level window.
bool IsInTopLevelOf(const CWnd& form, HWND hwnd);
