/*
 * Carries the up-down control's exchanges with its parent and buddy window, holding no state:
 * style bits are read from the window on each call.
 */
#include "platform/ui/SpinButton.h"

#include <string>

bool SpinStepAllowed(HWND spin, int pos, int delta)
{
    HWND parent = GetParent(spin);
    if (!parent)
        return true;
    // Lives on this stack frame: the parent may use it only while SendMessage runs.
    NMUPDOWN step{{spin, static_cast<UINT_PTR>(GetDlgCtrlID(spin)), UDN_DELTAPOS}, pos, delta};
    return SendMessage(parent, WM_NOTIFY, step.hdr.idFrom, reinterpret_cast<LPARAM>(&step)) == 0;
}

HWND SpinBuddy(HWND spin, HWND given)
{
    // A given buddy since destroyed counts as none, so UDS_AUTOBUDDY can still supply one.
    if (given && IsWindow(given))
        return given;
    const auto style = static_cast<DWORD>(GetWindowLongPtr(spin, GWL_STYLE));
    return (style & UDS_AUTOBUDDY) ? GetWindow(spin, GW_HWNDPREV) : nullptr;
}

void ShowSpinPosition(HWND spin, HWND given, int pos)
{
    const auto style = static_cast<DWORD>(GetWindowLongPtr(spin, GWL_STYLE));
    HWND buddy = (style & UDS_SETBUDDYINT) ? SpinBuddy(spin, given) : nullptr;
    if (buddy)
        SetWindowText(buddy, std::to_string(pos).c_str());
}
