// The converter's fixed tables and naming rules: the sample-rate and
// bit-rate choices of its combos, the output formats with their
// extensions, which dropped files it takes and where a result goes.
#pragma once

#include <array>
#include <string>
#include <vector>

enum ConvertFormat : int { kConvertMp2 = 0, kConvertMp3 = 1, kConvertOgg = 2, kConvertWav = 3, kConvertWma = 4 };

struct ConvertChoice {
    unsigned stringId;
    int value;
};

// 48 kHz down to 6 kHz (item data in Hz).
const std::array<ConvertChoice, 10>& ConvertSampleRates();
// 350 kbit/s down to 8 kbit/s, then "Ninguno" (0); the bit-rate combo takes
// all but the last row.
const std::array<ConvertChoice, 19>& ConvertBitRates();
// What a combo without a selection reads as.
constexpr int kRateWithoutSelection = 96000;
constexpr int kBitRateWithoutSelection = 0;

// ".mp2", ".mp3", ".ogg", ".wav" or ".wma".
const char* ConvertExtension(int format);
// The file types the list takes (string 2038).
constexpr unsigned kConvertFilterString = 2038;
// Whether a dropped file is taken: its lower-case extension, dot included,
// is not empty and occurs in the lower-case filter text.
bool AcceptsDroppedFile(const std::string& filterText, const std::string& path);
// The files a drop adds, in drop order: a file as it came (the drop target
// has filtered it), a folder's own files that the filter takes, by name.
std::vector<std::string> DroppedAudioFiles(const std::string& filterText, const std::vector<std::string>& dropped);
// The result's path for a source: in the destination folder unless
// saveInSource, with the format's extension, numbered "(n)" so that no
// existing file (the source included) is overwritten. Empty when no free
// name is found.
std::string ConvertDestination(const std::string& source, const std::string& folder, bool saveInSource, int format);

// Why a file failed, as the list of failures after a run says it: the
// string id of the reason for the writer's last error (the reader's are
// AudioReadFailure's).
unsigned ConvertWriteFailure(long error);
// The header of the list of failures.
constexpr unsigned kConvertFailuresHeader = 2462;
