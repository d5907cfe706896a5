// Mouse capture, key states and the input vocabulary of mouse and key
// messages (the documented Windows values).
#pragma once

#include "platform/ui/Messages.h"

constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_GETDLGCODE = 0x0087;
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT MA_ACTIVATE = 1;

// wParam flags of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

using SHORT = short;

constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;

// Every mouse event goes to the window until it is released or another
// window takes it; the window losing it gets WM_CAPTURECHANGED (lParam the
// new holder). Returns the previous holder.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// Called by the on-screen layer when the toolkit took the capture away.
void CaptureTakenAway(HWND hwnd);

// High bit set while the key is down: GetKeyState as of the input event
// being handled (for Shift, Ctrl and Alt), GetAsyncKeyState as it is now.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
