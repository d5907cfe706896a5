// The spectrum of a frame as the benchmark works it out itself, to check
// the equaliser's bars against: the mixed channels' newest 1024 samples
// under a Hann window, zero-padded to 8192 and transformed by a plain
// radix-2 FFT, then each band's loudest bin in dB (bands on a log scale
// from 30 Hz to the Nyquist frequency; a band narrower than a bin takes
// the bin nearest its middle).
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace reference {

constexpr int kPadded = 8192;

inline void Fft(std::vector<std::complex<double>>& x)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> even = x[i + k], odd = x[i + k + len / 2] * w;
                x[i + k] = even + odd;
                x[i + k + len / 2] = even - odd;
            }
        }
    }
}

// Each band's loudest bin in dB for interleaved stereo samples.
inline std::vector<double> BandsDb(const short* stereo, int frames, int rate, int bands)
{
    std::vector<std::complex<double>> x(kPadded);
    for (int i = 0; i < frames; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * i / (frames - 1));
        x[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0 * hann;
    }
    Fft(x);
    const double binHz = double(rate) / kPadded, top = rate / 2.0, lowest = 30;
    std::vector<double> levels(bands);
    for (int b = 0; b < bands; ++b) {
        const double low = lowest * std::pow(top / lowest, double(b) / bands);
        const double high = lowest * std::pow(top / lowest, double(b + 1) / bands);
        int first = int(std::ceil(low / binHz)), last = int(std::ceil(high / binHz)) - 1;
        if (last < first)
            first = last = int(std::lround((low + high) / 2 / binHz));
        first = std::clamp(first, 1, kPadded / 2);
        last = std::clamp(last, first, kPadded / 2);
        double loudest = 0;
        for (int k = first; k <= last; ++k)
            loudest = std::max(loudest, std::abs(x[k]) * 4 / frames);
        levels[b] = 20 * std::log10(std::max(loudest, 1e-7));
    }
    return levels;
}

// Spearman's rank correlation of two series of the same length.
inline double RankCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    auto ranks = [](const std::vector<double>& v) {
        std::vector<std::size_t> order(v.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return v[i] < v[j]; });
        std::vector<double> rank(v.size());
        for (std::size_t r = 0; r < order.size(); ++r)
            rank[order[r]] = double(r);
        return rank;
    };
    const std::vector<double> ra = ranks(a), rb = ranks(b);
    const double n = double(a.size());
    double d2 = 0;
    for (std::size_t i = 0; i < ra.size(); ++i)
        d2 += (ra[i] - rb[i]) * (ra[i] - rb[i]);
    return n > 1 ? 1 - 6 * d2 / (n * (n * n - 1)) : 0;
}

} // namespace reference
