#include "platform/ui/Input.h"

#include <gtk/gtk.h>
#include <wx/utils.h>

#include <optional>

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

struct Modifier {
    GdkModifierType mask;
    guint left, right; // the keys themselves
};

std::optional<Modifier> ModifierOf(int virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT: return Modifier{GDK_SHIFT_MASK, GDK_KEY_Shift_L, GDK_KEY_Shift_R};
    case VK_CONTROL: return Modifier{GDK_CONTROL_MASK, GDK_KEY_Control_L, GDK_KEY_Control_R};
    case VK_MENU: return Modifier{GDK_MOD1_MASK, GDK_KEY_Alt_L, GDK_KEY_Alt_R};
    default: return std::nullopt;
    }
}

// A modifier as it was when the input event being handled happened: its
// state field holds the modifiers from before the event, so a press or
// release of the modifier itself counts as well.
std::optional<bool> ModifierAtCurrentEvent(const Modifier& modifier)
{
    GdkEvent* event = gtk_get_current_event();
    if (!event)
        return std::nullopt;
    std::optional<bool> down;
    GdkModifierType state;
    if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
        guint key = event->key.keyval;
        if (key == modifier.left || key == modifier.right)
            down = event->type == GDK_KEY_PRESS;
    }
    if (!down && gdk_event_get_state(event, &state))
        down = (state & modifier.mask) != 0;
    gdk_event_free(event);
    return down;
}

} // namespace

// The state of a key when the message being handled was made: a modifier
// released just after a click still counts for that click. Outside input
// handling it is the keyboard as it is now.
SHORT GetKeyState(int virtualKey)
{
    std::optional<bool> down;
    if (std::optional<Modifier> modifier = ModifierOf(virtualKey))
        down = ModifierAtCurrentEvent(*modifier);
    return (down ? *down : IsDown(virtualKey)) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey)
{
    return IsDown(virtualKey) ? static_cast<SHORT>(0x8000) : 0;
}
