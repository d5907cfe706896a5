// The station list's keys: what each key does, tested in the table's order.
#pragma once

#include "platform/win/WinTypes.h"

// What a key asks of the radio form besides the form's commands.
enum RadioKeyAction : UINT {
    kKeyNone = 0,
    kKeySaveList = 1,
    kKeyFindNext = 2,
    kKeyScan = 3,
    kKeySelectAll = 4,
    kKeyStopAll = 5,
    kKeyRowUp = 6,
    kKeyRowDown = 7,
    kKeyRecordToggle = 8,
};

// The form's command of the key (a command id, or one of the actions
// above); kKeyNone when the key is not the list's.
UINT RadioKeyCommand(UINT key, bool ctrl, bool alt);
