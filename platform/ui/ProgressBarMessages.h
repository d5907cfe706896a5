// The progress bar's messages and styles beyond those of Messages.h.
#pragma once

#include "platform/ui/Messages.h"

constexpr UINT PBM_SETRANGE = 0x0401;
constexpr UINT PBM_DELTAPOS = 0x0403;
constexpr UINT PBM_SETSTEP = 0x0404;
constexpr UINT PBM_STEPIT = 0x0405;
constexpr UINT PBM_GETRANGE = 0x0407;
constexpr UINT PBM_SETBARCOLOR = 0x0409;
constexpr UINT PBM_SETBKCOLOR = 0x2001; // CCM_SETBKCOLOR
constexpr DWORD PBS_VERTICAL = 0x04;

struct PBRANGE {
    int iLow;
    int iHigh;
};
