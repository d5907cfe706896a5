// The ripping form's output choices: the format list (item data 0 to 6),
// what each format gives at each slider position, the slider's range and
// the quality text, and the run clock's texts.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

enum RipFormat : int {
    kRipMp3 = 0,
    kRipMp3Variable = 1,
    kRipOgg = 2,
    kRipOggVariable = 3,
    kRipWma = 4,
    kRipWmaVariable = 5,
    kRipWav = 6,
};

// The MP3 encoders found, reduced to the best one.
struct RipMp3Encoders {
    bool basicAcm = false;
    bool professionalAcm = false;
    bool lame = false;

    RipMp3Encoders BestOnly() const;
    bool Any() const { return basicAcm || professionalAcm || lame; }
};

struct RipOutputSettings {
    int channels = 2;
    int sampleRate = 44100;
    int bitRate = 0; // kbit/s
    bool vbr = false;
    int vbrQuality = 0;
    GUID format = {};

    bool operator==(const RipOutputSettings&) const = default;
};

struct RipSliderRange {
    int low = 0;
    int high = 4;
};

// The entries of the format list (item data and string id), in order.
std::vector<std::pair<int, UINT>> RipFormatEntries(const RipMp3Encoders& encoders);
RipOutputSettings RipSettingsOf(int format, int position, const RipMp3Encoders& encoders);
RipSliderRange RipSliderRangeOf(int format, const RipMp3Encoders& encoders);
// The slider position a format starts at: a copy of the CD for WAV, the
// high quality for the others.
int RipDefaultQuality(int format);
// The stored quality index brought into the format's range.
int RipClampQuality(int format, int quality, const RipMp3Encoders& encoders);
std::string RipQualityText(int format, int position, const RipOutputSettings& settings);
// ".mp3", ".ogg", ".wma" or ".wav".
const char* RipExtensionOf(const GUID& format);

// "HH:MM:SS" of whole seconds.
std::string RipClockText(int64_t seconds);
// The remaining time of an estimate: negative hours and minutes show as 0,
// a negative second count as 1; "00:00:00" once the run is done.
std::string RipRemainingText(int64_t remaining, int percentDone);
