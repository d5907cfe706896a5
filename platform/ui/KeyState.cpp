#include "platform/ui/Input.h"

#include <wx/utils.h>

namespace {

bool IsDown(int virtualKey)
{
    wxKeyCode key;
    switch (virtualKey) {
    case VK_SHIFT: key = WXK_SHIFT; break;
    case VK_CONTROL: key = WXK_CONTROL; break;
    case VK_MENU: key = WXK_ALT; break;
    case static_cast<int>(VK_LEFT): key = WXK_LEFT; break;
    case static_cast<int>(VK_RIGHT): key = WXK_RIGHT; break;
    case static_cast<int>(VK_UP): key = WXK_UP; break;
    case static_cast<int>(VK_DOWN): key = WXK_DOWN; break;
    case static_cast<int>(VK_ESCAPE): key = WXK_ESCAPE; break;
    default: key = static_cast<wxKeyCode>(virtualKey); break;
    }
    return wxGetKeyState(key);
}

} // namespace

SHORT GetKeyState(int virtualKey)
{
    return IsDown(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return GetKeyState(virtualKey);
}
