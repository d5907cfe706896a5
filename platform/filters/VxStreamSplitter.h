// The stream splitter of the filter table ("VX Stream Spiltter",
// VXInfTee.ax): one input and as many outputs as are connected plus one
// free; every output carries the input's type and gets every sample, the
// segments, the flushes and the end of the stream.
#pragma once

#include "platform/dshow/DShowTypes.h"

// {253C9FB1-56BB-48B0-ACC3-F0CE5E156BF6}
constexpr CLSID CLSID_VxStreamSplitter = {0x253C9FB1, 0x56BB, 0x48B0, {0xAC, 0xC3, 0xF0, 0xCE, 0x5E, 0x15, 0x6B, 0xF6}};
