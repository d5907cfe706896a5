// The burn form's rules that need no window: which dropped paths an audio
// compilation takes, the volume name a data disc may carry, the write speeds
// offered for a medium, the gauge scale of a medium, the size an audio
// compilation takes on the disc, and why Start refuses to begin.
#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

namespace BurnFormRules {

// The files an audio CD is made of.
constexpr const char* kAudioExtensions = ".wav.mp3.wmv.wma.asf";

// Audio: the path's extension (lower case, with its dot) is one of the list's;
// a path without extension is refused. Data: every path.
bool AcceptsPath(const std::string& path, bool audio);

// Without \ / : * ? " < > | and at most 16 characters (UTF-8 kept whole).
std::string FilterVolumeName(const std::string& name);

struct SpeedItem {
    std::string text;  // "40x", "3.1x"
    DWORD speed;       // KB/s
};
// The drive's write speeds above single speed for the medium, in their order.
std::vector<SpeedItem> SpeedItems(const std::vector<DWORD>& speeds, int mediaType);

// The gauge scale of a medium: 0 CD, 1 DVD, 2 double-layer DVD.
int GaugeScale(int mediaType);

// An audio compilation's bytes of CD audio as data-disc bytes.
ULONGLONG AudioDiscBytes(ULONGLONG audioBytes);

// The message that refuses Start (2358 too much data, 30058 nothing chosen,
// 2111 another disc job running), 0 when the run may begin.
UINT StartRefusal(ULONGLONG totalBytes, int gaugeScale, size_t entries, bool discJobBusy);

}  // namespace BurnFormRules
