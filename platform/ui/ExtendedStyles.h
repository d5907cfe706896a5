// Extended styles of top-level windows beyond those of Messages.h.
#pragma once

#include "platform/ui/Messages.h"

// A window that never takes the keyboard: the window manager does not
// focus it, neither when it shows nor when it is clicked.
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
