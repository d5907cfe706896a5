// Names of WAVE format tags, as the audio file converter shows a source
// file's format: 142 rows searched in order, the first and the last named
// "UNKNOWN".
#pragma once

#include <cstdint>

constexpr int kWaveFormatTagRows = 142;

struct WaveFormatTagName {
    uint32_t tag;
    const char* name;
};

// The row of the table; null outside it.
const WaveFormatTagName* GetWaveFormatTagRow(int index);
// The first row among the first rowCount rows whose tag equals tag; 0 when none.
int FindWaveFormatTagIndex(uint32_t tag, int rowCount);
const char* GetWaveFormatTagName(uint32_t tag, int rowCount);
