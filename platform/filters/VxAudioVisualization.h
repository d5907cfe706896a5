// The visualisation filter: 8- or 16-bit PCM in; out a picture of the sound
// (RGB32, 320 x 240, 25 frames a second: a waveform and the channels'
// levels, each frame stamped with the time of its audio) and the PCM passed
// on unchanged. Seeking passes upstream.
#pragma once

#include "platform/dshow/DShowTypes.h"

// {CB3C4833-E889-4BBE-8A33-5032E4B878E2}
constexpr CLSID CLSID_VxVisualization = {0xCB3C4833, 0xE889, 0x4BBE, {0x8A, 0x33, 0x50, 0x32, 0xE4, 0xB8, 0x78, 0xE2}};

namespace visualization {
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr REFERENCE_TIME kFrameTime = 400000; // 25 frames a second
} // namespace visualization
