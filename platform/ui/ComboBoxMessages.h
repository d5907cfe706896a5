// The combo box's messages and styles beyond those of Messages.h, and the
// activation states of WM_ACTIVATE that a combo's popup editor follows.
#pragma once

#include "platform/ui/Messages.h"

constexpr LRESULT CB_ERR = -1;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr DWORD CBS_AUTOHSCROLL = 0x40;
constexpr DWORD CBS_SORT = 0x100;
// The entry's user value (lParam); CB_ERR for an index out of range.
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
