/*
 * Turns the newest samples of a block into a level per frequency bin and gathers the bins into
 * display bands. Analyse windows the samples, runs the transform that Prepare sets up once, fills
 * the bins and has FindPeaks refine the maxima. Bands combines bins and peaks, and gives zeros
 * before the first transform. BandEdge and BandOf map in opposite directions between band and
 * frequency, so a change to one needs the same change in the other.
 */
#include "platform/audiocontrols/SpectrumAnalyser.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFloorDb = -140.0f;
constexpr double kLowestHz = 30.0;
// Blocks are padded to this many samples: bins narrower than the narrowest
// bands of a short block.
constexpr int kPaddedSize = 8192;

// 5000 samples give 4096, and 8192 or more give 8192. An empty block gives 1, which Analyse turns
// away as too short.
int powerOfTwoBelow(size_t n)
{
    int size = 1;
    while (static_cast<size_t>(size) * 2 <= n && size < 8192)
        size *= 2;
    return size;
}

} // namespace

void CSpectrumAnalyser::AlignedFree::operator()(float* p) const
{
    av_free(p);
}

CSpectrumAnalyser::~CSpectrumAnalyser()
{
    av_tx_uninit(&m_tx);
}

void CSpectrumAnalyser::Prepare(int size)
{
    if (!m_tx) {
        float scale = 1.0f;
        av_tx_fn fn = nullptr;
        if (av_tx_init(&m_tx, &fn, AV_TX_FLOAT_RDFT, 0, kPaddedSize, &scale, 0) < 0)
            return;
        // The stride in av_tx_fn is a ptrdiff_t, so this cast needs long to be that same type, as
        // on 64-bit Linux.
        m_fn = reinterpret_cast<void (*)(AVTXContext*, void*, void*, long)>(fn);
        // A real transform of 8192 samples yields 4097 complex bins, which take 8194 floats: hence
        // the 2 extra.
        m_in.reset(static_cast<float*>(av_malloc((kPaddedSize + 2) * sizeof(float))));
        m_out.reset(static_cast<float*>(av_malloc((kPaddedSize + 2) * sizeof(float))));
        if (!m_in || !m_out)
            av_tx_uninit(&m_tx);
    }
    // m_size concerns the window alone; the transform always has the padded size and survives a
    // change of block size.
    if (size == m_size)
        return;
    m_size = size;
    m_window.resize(size);
    for (int i = 0; i < size; ++i)
        m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (size - 1)));
}

void CSpectrumAnalyser::Analyse(const std::vector<float>& samples, int sampleRate)
{
    m_rate = sampleRate > 0 ? sampleRate : 44100;
    const int size = powerOfTwoBelow(samples.size());
    if (size < 64) {
        std::fill(m_db.begin(), m_db.end(), kFloorDb);
        return;
    }
    Prepare(size);
    // Without a transform the previous results stay as they are.
    if (!m_tx)
        return;
    // The newest samples are at the end of the block.
    const size_t start = samples.size() - size;
    for (int i = 0; i < size; ++i)
        m_in[i] = samples[start + i] * m_window[i];
    std::fill(m_in.get() + size, m_in.get() + kPaddedSize + 2, 0.0f);
    m_fn(m_tx, m_out.get(), m_in.get(), sizeof(float));
    m_db.resize(kPaddedSize / 2 + 1);
    // The Hann window halves the amplitude: a full-scale sine gives 0 dB.
    const float norm = 4.0f / size;
    for (int k = 0; k <= kPaddedSize / 2; ++k) {
        // A full-scale sine over 4096 windowed samples gives a magnitude of 1024, and 1024 * 4 /
        // 4096 is 1, or 0 dB. The factor uses the windowed size because the padding adds no
        // energy.
        float magnitude = std::hypot(m_out[2 * k], m_out[2 * k + 1]) * norm;
        // 1e-7 is exactly -140 dB, so this test matches the floor and keeps zero away from log10.
        m_db[k] = magnitude > 1e-7f ? std::max(20.0f * std::log10(magnitude), kFloorDb) : kFloorDb;
    }
    m_binHz = static_cast<double>(m_rate) / kPaddedSize;
    FindPeaks();
}

void CSpectrumAnalyser::FindPeaks()
{
    m_peaks.clear();
    for (size_t k = 1; k + 1 < m_db.size(); ++k) {
        const float a = m_db[k - 1], b = m_db[k], c = m_db[k + 1];
        // The uneven comparisons make a run of equal bins count once, at its last bin.
        if (b <= kFloorDb || b < a || b <= c)
            continue;
        const float bend = a - 2 * b + c;
        // For levels -10, -4 and -6 the bend is -8 and the offset 0.25 bins towards the louder
        // neighbour, and the peak comes out at -3.75 dB.
        const float offset = bend < 0 ? 0.5f * (a - c) / bend : 0.0f;
        m_peaks.push_back({(k + offset) * m_binHz, b - 0.25f * (a - c) * offset});
    }
}

double CSpectrumAnalyser::BandEdge(int band, int count, bool logScale) const
{
    const double top = m_rate / 2.0;
    const double t = static_cast<double>(band) / count;
    // At 44100 Hz the middle edge lies near 813 Hz on the logarithmic axis and at 11040 Hz on the
    // linear one.
    return logScale ? kLowestHz * std::pow(top / kLowestHz, t) : kLowestHz + (top - kLowestHz) * t;
}

int CSpectrumAnalyser::BandOf(double hz, int count, bool logScale) const
{
    const double top = m_rate / 2.0;
    const double t = hz <= kLowestHz ? 0 : logScale ? std::log(hz / kLowestHz) / std::log(top / kLowestHz)
                                                    : (hz - kLowestHz) / (top - kLowestHz);
    // Frequencies from the Nyquist frequency up fall into the last band.
    return std::clamp(static_cast<int>(std::floor(t * count)), 0, std::max(count - 1, 0));
}

std::vector<float> CSpectrumAnalyser::Bands(int count, bool logScale, float topDb, float bottomDb) const
{
    std::vector<float> levels(std::max(count, 0), 0.0f);
    const float range = topDb - bottomDb;
    if (m_db.empty() || m_binHz <= 0 || range <= 0)
        return levels;
    for (int b = 0; b < count; ++b) {
        const double low = BandEdge(b, count, logScale), high = BandEdge(b + 1, count, logScale);
        // The bins whose centres lie in the band; a band narrower than a
        // bin takes the bin nearest its middle.
        const int lastBin = static_cast<int>(m_db.size()) - 1;
        int first = static_cast<int>(std::ceil(low / m_binHz));
        // The upper edge is exclusive, so a bin exactly on it belongs to the next band. With bins
        // 5.38 Hz apart, a band from 30 to 40 Hz takes bins 6 and 7.
        int last = static_cast<int>(std::ceil(high / m_binHz)) - 1;
        if (last < first)
            first = last = static_cast<int>(std::lround((low + high) / 2 / m_binHz));
        // Starting at 1 keeps the constant offset of the signal, bin 0, out of the lowest band.
        first = std::clamp(first, 1, lastBin);
        last = std::clamp(last, first, lastBin);
        float loudest = kFloorDb;
        for (int k = first; k <= last; ++k)
            loudest = std::max(loudest, m_db[k]);
        levels[b] = loudest;
    }
    for (const Peak& peak : m_peaks) {
        // A peak between two bins can be louder than both, so it may lift the band beyond its
        // loudest bin.
        float& level = levels[BandOf(peak.hz, count, logScale)];
        level = std::max(level, peak.db);
    }
    for (float& level : levels)
        level = std::clamp((level - bottomDb) / range, 0.0f, 1.0f);
    return levels;
}
