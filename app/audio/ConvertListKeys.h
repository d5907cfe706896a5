// What a key pressed in the converter's list does: Delete removes the
// selected entries, Ctrl+A selects every row.
#pragma once

#include "platform/win/WinTypes.h"

enum class ConvertListKey { None, RemoveSelected, SelectAll };

// The key's action with the keyboard's current Ctrl state.
ConvertListKey ConvertListKeyAction(WORD virtualKey);
// The same with the Ctrl state given.
ConvertListKey ConvertListKeyAction(WORD virtualKey, bool control);
