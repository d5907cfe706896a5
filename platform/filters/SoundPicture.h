// What one video frame of the visualisation shows: the waveform of its
// 40 ms of sound (the lowest and highest sample of each column, channels
// mixed) and the peak level of the first two channels. PCM is added as it
// comes; a frame is complete once its share of samples arrived.
#pragma once

#include "platform/dshow/DShowTypes.h"
#include "platform/filters/VxAudioVisualization.h"

#include <array>
#include <cstdint>
#include <vector>

struct SoundFrame {
    REFERENCE_TIME start = 0;
    std::array<std::int16_t, visualization::kWidth> low{};
    std::array<std::int16_t, visualization::kWidth> high{};
    std::array<int, 2> peak{}; // 0 to 32767
};

class CSoundPicture {
public:
    // The PCM layout; bits 8 (unsigned) or 16 (signed, little-endian).
    void SetFormat(int channels, int samplesPerSec, int bitsPerSample);
    // Starts counting frames afresh at this stream time.
    void Restart(REFERENCE_TIME start);
    // Adds the data; a sample frame cut at its end is completed by the next
    // piece. Each video frame completed goes to done.
    void Add(const BYTE* data, long bytes, std::vector<SoundFrame>* done);
    // The frame drawn into 320 x 240 0x00RRGGBB pixels, rows bottom up.
    static void Draw(const SoundFrame& frame, std::uint32_t* pixels);

private:
    int SampleAt(const BYTE* at) const;
    void AddSampleFrame(const BYTE* at, std::vector<SoundFrame>* done);
    void StartFrame();

    int m_channels = 2;
    int m_bytesPerSample = 2;
    int m_samplesPerFrame = 1764;
    REFERENCE_TIME m_base = 0;
    long long m_frameIndex = 0;
    int m_filled = 0;
    SoundFrame m_frame;
    std::vector<BYTE> m_partial;
};
