// The DMO wrapper filter (CLSID_DMOWrapperFilter): Init with a media
// object's class id and category turns it into that object's filter. The
// media objects here are decoders of the audio-decoder class: the WMA
// decoder object (wmav1, wmav2).
#pragma once

#include "platform/dshow/DShowTypes.h"

// {52D6F586-9F0F-4824-8FC8-E32CA04930C2}
constexpr IID IID_IDMOWrapperFilter = {0x52D6F586, 0x9F0F, 0x4824, {0x8F, 0xC8, 0xE3, 0x2C, 0xA0, 0x49, 0x30, 0xC2}};
struct IDMOWrapperFilter : IUnknown {
    // VFW_E_NOT_FOUND for an object of no known category pair; E_UNEXPECTED once initialised.
    virtual HRESULT Init(REFCLSID dmo, REFCLSID category) = 0;
};

// {57F2DB8B-E6BB-4513-9D43-DCD2A6593125}
constexpr GUID DMOCATEGORY_AUDIO_DECODER = {0x57F2DB8B, 0xE6BB, 0x4513, {0x9D, 0x43, 0xDC, 0xD2, 0xA6, 0x59, 0x31, 0x25}};
// {2EEB4ADF-4578-4D10-BCA7-BB955F56320A}
constexpr CLSID CLSID_CWMADecMediaObject = {0x2EEB4ADF, 0x4578, 0x4D10, {0xBC, 0xA7, 0xBB, 0x95, 0x5F, 0x56, 0x32, 0x0A}};

namespace dshow {
HRESULT CreateDmoWrapper(IUnknown* outer, REFIID iid, void** out);
} // namespace dshow
