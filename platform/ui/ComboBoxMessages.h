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

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
