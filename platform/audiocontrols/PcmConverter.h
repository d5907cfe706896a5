// Brings interleaved 16-bit PCM to another rate and channel count through
// libswresample, for the editor's codecs that take one format only.
#pragma once

#include <cstdint>
#include <vector>

std::vector<int16_t> ConvertPcm(const std::vector<int16_t>& samples, int rate, int channels, int toRate,
                                int toChannels);
