/*
 * Turns pieces of PCM into video frames in two separate steps. Add puts whole sample frames
 * together and AddSampleFrame folds them into the running m_frame, which is copied to the caller's
 * list once its share of samples is in. Draw is static and works from such a copy alone, so it
 * needs none of the running state. SetFormat also restarts the count at time zero, so a Restart
 * with another start time has to come after it.
 */
#include "platform/filters/SoundPicture.h"

#include <algorithm>
#include <cmath>

using namespace visualization;

namespace {

constexpr std::uint32_t kBackground = 0x0E1420;
constexpr std::uint32_t kGrid = 0x24304A;
constexpr std::uint32_t kWave = 0x46D2F0;
constexpr std::uint32_t kLevelOff = 0x1C2638;
constexpr int kWaveTop = 12;
constexpr int kWaveBottom = 184;
constexpr int kBarHeight = 16;
constexpr int kBarTops[2] = {196, 218};
constexpr int kBarLeft = 12;
constexpr int kBarRight = kWidth - 12;

// Green up to -12 dB, yellow up to -3 dB, red above.
std::uint32_t LevelColour(double fraction)
{
    // The limits are places on the 60 dB scale: -60 + 0.8 * 60 = -12 dB and -60 + 0.95 * 60 = -3
    // dB.
    return fraction < 0.8 ? 0x3CC864 : fraction < 0.95 ? 0xE6C83C : 0xE6463C;
}

// The bar's filled fraction: the peak on a -60..0 dB scale.
double LevelFraction(int peak)
{
    // Silence has no logarithm, so it is answered before the formula. A peak of 16384 is about -6
    // dB and fills 0.9 of the bar.
    if (peak <= 0)
        return 0.0;
    double db = 20.0 * std::log10(double(peak) / 32767.0);
    return std::clamp((db + 60.0) / 60.0, 0.0, 1.0);
}

class Canvas {
public:
    explicit Canvas(std::uint32_t* pixels) : m_pixels(pixels) {}
    // y counts from the top; rows are stored bottom up.
    void Fill(int left, int top, int right, int bottom, std::uint32_t colour)
    {
        for (int y = std::max(top, 0); y < std::min(bottom, kHeight); ++y)
            std::fill(Row(y) + std::max(left, 0), Row(y) + std::min(right, kWidth), colour);
    }

private:
    std::uint32_t* Row(int y) { return m_pixels + std::size_t(kHeight - 1 - y) * kWidth; }
    std::uint32_t* m_pixels;
};

void DrawLevel(Canvas& canvas, int top, int peak)
{
    canvas.Fill(kBarLeft, top, kBarRight, top + kBarHeight, kLevelOff);
    int span = kBarRight - kBarLeft;
    int lit = int(std::lround(LevelFraction(peak) * span));
    // The colour follows the segment's place, not the peak, so a loud bar runs from green through
    // yellow to red. The last segment is cut at lit.
    for (int x = 0; x < lit; x += 4) // segments of 3 pixels and a gap
        canvas.Fill(kBarLeft + x, top, kBarLeft + std::min(x + 3, lit), top + kBarHeight,
                    LevelColour(double(x) / span));
}

} // namespace

void CSoundPicture::SetFormat(int channels, int samplesPerSec, int bitsPerSample)
{
    m_channels = std::max(channels, 1);
    m_bytesPerSample = bitsPerSample == 8 ? 1 : 2;
    // 25 frames a second: 44100 Hz gives 1764 samples for each. The lower bound of 1 keeps the
    // column division in AddSampleFrame from dividing by zero.
    m_samplesPerFrame = std::max(samplesPerSec / 25, 1);
    Restart(0);
}

void CSoundPicture::Restart(REFERENCE_TIME start)
{
    m_base = start;
    m_frameIndex = 0;
    // Bytes left from before the restart must not be joined to the new data.
    m_partial.clear();
    StartFrame();
}

void CSoundPicture::StartFrame()
{
    m_frame = SoundFrame();
    // Multiplied from the base instead of added up frame by frame, so the start depends only on
    // the index.
    m_frame.start = m_base + m_frameIndex * kFrameTime;
    // Low starts above high, which marks a column as empty until its first sample sets both; Draw
    // tests for this.
    m_frame.low.fill(32767);
    m_frame.high.fill(-32768);
    m_filled = 0;
}

int CSoundPicture::SampleAt(const BYTE* at) const
{
    // Moves unsigned 8-bit sound to the signed 16-bit range: 128 becomes 0, 255 becomes 32512 and
    // 0 becomes -32768.
    if (m_bytesPerSample == 1)
        return (int(at[0]) - 128) << 8;
    return std::int16_t(std::uint16_t(at[0] | (at[1] << 8)));
}

void CSoundPicture::Add(const BYTE* data, long bytes, std::vector<SoundFrame>* done)
{
    const long step = long(m_channels) * m_bytesPerSample;
    long offset = 0;
    if (!m_partial.empty()) { // a sample frame the last piece began
        // With 16-bit stereo a sample frame has 4 bytes; if the last piece left 3, one byte is
        // taken here and the loop below starts at offset 1.
        long taken = std::min(bytes, step - long(m_partial.size()));
        m_partial.insert(m_partial.end(), data, data + taken);
        offset = taken;
        if (long(m_partial.size()) < step)
            return;
        AddSampleFrame(m_partial.data(), done);
        m_partial.clear();
    }
    for (; offset + step <= bytes; offset += step)
        AddSampleFrame(data + offset, done);
    m_partial.assign(data + offset, data + bytes);
}

void CSoundPicture::AddSampleFrame(const BYTE* at, std::vector<SoundFrame>* done)
{
    int sum = 0;
    for (int c = 0; c < m_channels; ++c) {
        int value = SampleAt(at + c * m_bytesPerSample);
        sum += value;
        // The absolute value of -32768 is 32768, one above the peak range, hence the cap.
        if (c < 2)
            m_frame.peak[c] = std::max(m_frame.peak[c], std::min(std::abs(value), 32767));
    }
    if (m_channels == 1)
        m_frame.peak[1] = m_frame.peak[0];
    auto mixed = std::int16_t(sum / m_channels);
    // m_filled stays below m_samplesPerFrame here, so the column stays below kWidth. At 1764
    // samples about five or six share a column; with fewer samples than columns some stay empty.
    std::size_t column = std::size_t(m_filled) * kWidth / std::size_t(m_samplesPerFrame);
    m_frame.low[column] = std::min(m_frame.low[column], mixed);
    m_frame.high[column] = std::max(m_frame.high[column], mixed);
    if (++m_filled == m_samplesPerFrame) {
        done->push_back(m_frame);
        ++m_frameIndex;
        StartFrame();
    }
}

void CSoundPicture::Draw(const SoundFrame& frame, std::uint32_t* pixels)
{
    Canvas canvas(pixels);
    canvas.Fill(0, 0, kWidth, kHeight, kBackground);
    const int middle = (kWaveTop + kWaveBottom) / 2;
    const int half = (kWaveBottom - kWaveTop) / 2;
    for (int quarter = 0; quarter <= 4; ++quarter) {
        int y = kWaveTop + quarter * (kWaveBottom - kWaveTop) / 4;
        canvas.Fill(0, y, kWidth, y + 1, kGrid);
    }
    for (int x = 0; x < kWidth; ++x) {
        if (frame.low[x] > frame.high[x])
            continue; // no sample fell into this column
        // Full scale reaches from row 13 to row 184 around the middle row 98. Silence gives top
        // equal to bottom, and the + 1 below still draws one pixel.
        int top = middle - frame.high[x] * half / 32768;
        int bottom = middle - frame.low[x] * half / 32768;
        canvas.Fill(x, top, x + 1, bottom + 1, kWave);
    }
    for (int c = 0; c < 2; ++c)
        DrawLevel(canvas, kBarTops[c], frame.peak[c]);
}
