// The plain message box of the window layer: text, caption and a Windows
// message-box type (buttons in the low four bits, icon in the next four);
// returns the button (IDOK, IDCANCEL, ...). UI thread only.
#pragma once

#include "platform/ui/Messages.h"

#include <string>

constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
               MB_RETRYCANCEL = 0x5, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
               MB_ICONASTERISK = 0x40;

// The box is modal to the application's top window; owner is not used.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
