// The spectrum of one block of samples: a Hann window over the largest
// power of two the block holds (at most 8192), padded to 8192 for a real
// FFT (libavutil's av_tx), as decibels below full scale per bin; and the spectrum gathered
// into bands on a linear or logarithmic frequency axis.
#pragma once

#include <memory>
#include <vector>

struct AVTXContext;

class CSpectrumAnalyser {
public:
    CSpectrumAnalyser() = default;
    ~CSpectrumAnalyser();
    CSpectrumAnalyser(const CSpectrumAnalyser&) = delete;
    CSpectrumAnalyser& operator=(const CSpectrumAnalyser&) = delete;

    // Samples as -1..1; fewer than 64 give silence.
    void Analyse(const std::vector<float>& samples, int sampleRate);
    // Band levels 0..1: the loudest bin or peak of each band, from bottomDb (0) to
    // topDb (1) relative to full scale. Bands cover 30 Hz to the Nyquist
    // frequency.
    std::vector<float> Bands(int count, bool logScale, float topDb, float bottomDb) const;
    // The band whose frequencies hold hz.
    int BandOf(double hz, int count, bool logScale) const;
    double BinWidth() const { return m_binHz; }
    const std::vector<float>& Decibels() const { return m_db; }

private:
    double BandEdge(int band, int count, bool logScale) const;
    void Prepare(int size);
    void FindPeaks();

    AVTXContext* m_tx = nullptr;
    void (*m_fn)(AVTXContext*, void*, void*, long) = nullptr;
    int m_size = 0;
    struct AlignedFree {
        void operator()(float* p) const;
    };
    // The transform's buffers, aligned as its vector code needs them.
    std::unique_ptr<float[], AlignedFree> m_in, m_out;
    std::vector<float> m_window;
    std::vector<float> m_db;
    // Local maxima placed between their bins (a parabola through three).
    struct Peak {
        double hz;
        float db;
    };
    std::vector<Peak> m_peaks;
    double m_binHz = 0;
    int m_rate = 44100;
};
