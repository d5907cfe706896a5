// The up-down control ("msctls_updown32"): a pair of arrow buttons that
// step a position within a range. On screen it is the toolkit's spin
// button; the parent is asked before each step (UDN_DELTAPOS, a nonzero
// answer keeps the position) and, with UDS_SETBUDDYINT, the buddy window
// shows the position as a decimal number.
#pragma once

#include "platform/ui/Window.h"

constexpr const char* UPDOWN_CLASS = "msctls_updown32";

constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
// wParam the low end, lParam the high end (a low end above the high end is
// taken in order: the up arrow always raises the position).
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
// wParam and lParam point to ints for the low and the high end.
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
// lParam the position, kept within the range; the previous position.
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;

constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};

// Asks the spin button's parent about a step of delta from pos; false when
// the parent keeps the position.
bool SpinStepAllowed(HWND spin, int pos, int delta);
// The window that shows the position: the one given by UDM_SETBUDDY, else
// with UDS_AUTOBUDDY the sibling made just before the spin button.
HWND SpinBuddy(HWND spin, HWND given);
// Writes the position into the buddy when the style asks for it.
void ShowSpinPosition(HWND spin, HWND given, int pos);
