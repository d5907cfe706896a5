// Class ids of the MP4 source ("Qorv4mp4Source.ax": libavformat's mov
// demuxer over the file, its video and audio streams as pins) and the DVD-VR
// source ("VXMvrSource.ax": loads a recording's VR_MANGR.IFO, offers no pins).
#pragma once

#include "platform/dshow/DShowTypes.h"

// {6A633BD6-10ED-4D82-8D2B-4D206046261C}
constexpr CLSID CLSID_VxMp4Source = {0x6A633BD6, 0x10ED, 0x4D82, {0x8D, 0x2B, 0x4D, 0x20, 0x60, 0x46, 0x26, 0x1C}};
// {CFA40C1B-57CF-4256-B47E-EEB605E3F820}
constexpr CLSID CLSID_VxMvrSource = {0xCFA40C1B, 0x57CF, 0x4256, {0xB4, 0x7E, 0xEE, 0xB6, 0x05, 0xE3, 0xF8, 0x20}};
