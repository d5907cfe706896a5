// The private settings interface of the Qorv4 video decoder
// ("qorv4_dshow.dll"): slot 3 takes a code, a 44-byte record and a
// reserved value.
#pragma once

#include "platform/com/Unknown.h"

// {4444BBA8-4D61-492B-B650-EE19B5E69801}
constexpr IID IID_IQorv4DecoderSettings = {0x4444BBA8, 0x4D61, 0x492B, {0xB6, 0x50, 0xEE, 0x19, 0xB5, 0xE6, 0x98, 0x01}};
struct IQorv4DecoderSettings : IUnknown {
    virtual HRESULT Configure(int code, void* record, int reserved) = 0; // slot 3
};
