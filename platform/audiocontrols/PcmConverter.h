// Brings interleaved 16-bit PCM to another rate and channel count through
// libswresample, a block at a time, for the editor's codecs that take one
// format only.
#pragma once

#include "platform/audiocontrols/AudioEditorFiles.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

class PcmConverter {
public:
    // Throws audioeditor::FileError when libswresample has no converter.
    PcmConverter(int rate, int channels, int toRate, int toChannels);
    ~PcmConverter();
    PcmConverter(const PcmConverter&) = delete;
    PcmConverter& operator=(const PcmConverter&) = delete;

    // The converted samples of the block (whole frames); no samples at all
    // give what the converter still holds, at the end.
    std::vector<int16_t> Convert(const int16_t* samples, std::size_t count);

    // The source's samples in the other format (the source itself when the
    // formats are the same).
    static audioeditor::SampleSource Converted(const audioeditor::SampleSource& source, int rate, int channels,
                                               int toRate, int toChannels);

private:
    SwrContext* m_swr = nullptr;
    int m_channels;
    int m_toChannels;
};
