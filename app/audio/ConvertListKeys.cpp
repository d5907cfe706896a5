/*
 * Turns a key press into a list action; the one-argument form samples Ctrl and forwards to the
 * other, where Delete works regardless of Ctrl.
 */
#include "app/audio/ConvertListKeys.h"

#include "platform/ui/Input.h"

ConvertListKey ConvertListKeyAction(WORD virtualKey)
{
    return ConvertListKeyAction(virtualKey, (::GetKeyState(VK_CONTROL) & 0x8000) != 0);
}

ConvertListKey ConvertListKeyAction(WORD virtualKey, bool control)
{
    if (virtualKey == VK_DELETE)
        return ConvertListKey::RemoveSelected;
    if (virtualKey == 'A' && control)
        return ConvertListKey::SelectAll;
    return ConvertListKey::None;
}
