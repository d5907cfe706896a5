// The Windows virtual-key code of a GDK key, as the program's key filters
// know keys.
#pragma once

#include "platform/ui/Messages.h"

#include <glib.h>

namespace ui {

// 0 for keys the filters have no use for (modifiers alone among them).
UINT VirtualKeyOf(guint keyval);

} // namespace ui
