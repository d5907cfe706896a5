#include "platform/audiocontrols/SpectrumAnalyser.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFloorDb = -140.0f;
constexpr double kLowestHz = 30.0;

int powerOfTwoBelow(size_t n)
{
    int size = 1;
    while (static_cast<size_t>(size) * 2 <= n && size < 8192)
        size *= 2;
    return size;
}

} // namespace

CSpectrumAnalyser::~CSpectrumAnalyser()
{
    av_tx_uninit(&m_tx);
}

void CSpectrumAnalyser::Prepare(int size)
{
    if (size == m_size && m_tx)
        return;
    av_tx_uninit(&m_tx);
    float scale = 1.0f;
    av_tx_fn fn = nullptr;
    m_size = 0;
    if (av_tx_init(&m_tx, &fn, AV_TX_FLOAT_RDFT, 0, size, &scale, 0) < 0)
        return;
    m_fn = reinterpret_cast<void (*)(AVTXContext*, void*, void*, long)>(fn);
    m_size = size;
    m_window.resize(size);
    for (int i = 0; i < size; ++i)
        m_window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / (size - 1)));
    m_in.resize(size + 2);
    m_out.resize(size + 2);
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
    if (!m_size)
        return;
    // The newest samples are at the end of the block.
    const size_t start = samples.size() - size;
    for (int i = 0; i < size; ++i)
        m_in[i] = samples[start + i] * m_window[i];
    m_fn(m_tx, m_out.data(), m_in.data(), sizeof(float));
    m_db.resize(size / 2 + 1);
    // The Hann window halves the amplitude: a full-scale sine gives 0 dB.
    const float norm = 4.0f / size;
    for (int k = 0; k <= size / 2; ++k) {
        float magnitude = std::hypot(m_out[2 * k], m_out[2 * k + 1]) * norm;
        m_db[k] = magnitude > 1e-7f ? std::max(20.0f * std::log10(magnitude), kFloorDb) : kFloorDb;
    }
    m_binHz = static_cast<double>(m_rate) / size;
}

double CSpectrumAnalyser::BandEdge(int band, int count, bool logScale) const
{
    const double top = m_rate / 2.0;
    const double t = static_cast<double>(band) / count;
    return logScale ? kLowestHz * std::pow(top / kLowestHz, t) : kLowestHz + (top - kLowestHz) * t;
}

int CSpectrumAnalyser::BandOf(double hz, int count, bool logScale) const
{
    for (int b = 0; b < count; ++b)
        if (hz < BandEdge(b + 1, count, logScale))
            return b;
    return count - 1;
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
        int last = static_cast<int>(std::ceil(high / m_binHz)) - 1;
        if (last < first)
            first = last = static_cast<int>(std::lround((low + high) / 2 / m_binHz));
        first = std::clamp(first, 1, lastBin);
        last = std::clamp(last, first, lastBin);
        float loudest = kFloorDb;
        for (int k = first; k <= last; ++k)
            loudest = std::max(loudest, m_db[k]);
        levels[b] = std::clamp((loudest - bottomDb) / range, 0.0f, 1.0f);
    }
    return levels;
}
