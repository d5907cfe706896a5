// IAMStreamSelect: the streams a splitter offers and which of them are on.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/dshow/DShowTypes.h"

// {C1960960-17F5-11D1-ABE1-00A0C905F375}
constexpr IID IID_IAMStreamSelect = {0xC1960960, 0x17F5, 0x11D1, {0xAB, 0xE1, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};

constexpr DWORD AMSTREAMSELECTINFO_ENABLED = 0x1;
constexpr DWORD AMSTREAMSELECTENABLE_ENABLE = 0x1;

struct IAMStreamSelect : IUnknown {
    virtual HRESULT Count(DWORD* streams) = 0;
    // Every out may be null. The media type is freed with DeleteMediaType,
    // the name with CoTaskMemFree; object and unk receive references.
    virtual HRESULT Info(LONG index, AM_MEDIA_TYPE** mt, DWORD* flags, LCID* lcid, DWORD* group, WCHAR** name,
                         IUnknown** object, IUnknown** unk) = 0;
    virtual HRESULT Enable(LONG index, DWORD flags) = 0;
};
