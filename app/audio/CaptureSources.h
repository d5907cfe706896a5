// The recording form's source list: every selectable input of every
// enabled capture device, as "device - input" with the device in the high
// 16 bits and the input in the low 16 bits of the item data, and the entry
// of the last input that is currently selected.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

class CAudioRecord2Ptr;

struct CaptureSource {
    std::string text;
    DWORD data = 0;
};

struct CaptureSourceList {
    std::vector<CaptureSource> entries;
    // The entry to select (0 when no input is currently selected).
    int selected = 0;
};

constexpr DWORD PackCaptureSource(int device, int input)
{
    return static_cast<DWORD>(device) * 65536u + static_cast<DWORD>(input);
}
constexpr int CaptureSourceDevice(DWORD data)
{
    return static_cast<int>(data / 65536u);
}
constexpr int CaptureSourceInput(DWORD data)
{
    return static_cast<int>(data % 65536u);
}

// Whether a device is left out: with more than one device, the system's
// sound mapper (its names compared without regard to case).
bool SkipsCaptureDevice(const std::string& name, int deviceCount);
// Walks the recorder's devices and inputs, tracing each at category 0x8.
CaptureSourceList EnumerateCaptureSources(CAudioRecord2Ptr& recorder);
// Makes the entry's input the only selected input of its device.
void SelectCaptureSource(CAudioRecord2Ptr& recorder, DWORD data);
