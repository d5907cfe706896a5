// The audio stream shifter of the filter table ("Audio stream shifter",
// VXASFilter.ax): one audio input, one output of the same type, every
// sample's times moved by the set shift.
#pragma once

#include "platform/dshow/DShowTypes.h"

// {454D4954-1234-4321-8000-00AA00389B71}
constexpr CLSID CLSID_VxAudioStreamShifter =
    {0x454D4954, 0x1234, 0x4321, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
// {D132EE97-1234-4321-8B17-59163B30A1F5}
constexpr IID IID_IVxAudioStreamShift = {0xD132EE97, 0x1234, 0x4321, {0x8B, 0x17, 0x59, 0x16, 0x3B, 0x30, 0xA1, 0xF5}};

struct IVxAudioStreamShift : IUnknown {
    virtual HRESULT GetShift(REFERENCE_TIME* shift) = 0; // slot 3
    // Slot 4: the shift (100 ns units, either sign) for the samples from now on.
    virtual HRESULT SetShift(REFERENCE_TIME shift) = 0;
};
