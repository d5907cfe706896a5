// Spectrum bars with peak markers: band levels eased from frame to frame,
// peaks held for a while and then falling, drawn as smooth bars (gradient
// or three colour zones, solid or LED segments, optionally reflected).
#pragma once

#include "platform/win/WinTypes.h"

#include <vector>

class wxGraphicsContext;

struct BarLook {
    COLORREF low = 0x00A000, mid = 0x00FFFF, high = 0x0000FF;
    bool zones = false;     // three colour zones instead of a gradient
    int gap = 1;            // pixels between bars
    int segments = 0;       // LED segment height, 0 solid
    bool roundTops = false;
    bool peaks = true;
    int peakHeight = 2;
    COLORREF peakColour = 0xFFFFFF;
    bool reflection = false;
    double alpha = 1.0;     // opacity of the bars
};

// The bar palettes of the spectrum modes.
enum class BarPalette { Normal, Fire, Glass, Kryptonite };
BarLook PaletteLook(BarPalette palette);

class CSpectrumBars {
public:
    // levels 0..1; smoothing: percent of the shown level kept; hold in ms;
    // fall in hundredths of the height a second.
    void Update(const std::vector<float>& levels, int smoothing, DWORD nowMs, int holdMs, int fall);
    void Draw(wxGraphicsContext& gc, double x, double y, double width, double height, const BarLook& look) const;
    const std::vector<float>& Levels() const { return m_levels; }
    const std::vector<float>& Peaks() const { return m_peaks; }
    // Every bar and peak down at the bottom.
    bool AtRest() const;

private:
    void DrawBar(wxGraphicsContext& gc, double x, double bottom, double width, double height, double full,
                 const BarLook& look) const;

    std::vector<float> m_levels, m_peaks;
    std::vector<DWORD> m_peakSince;
    DWORD m_lastMs = 0;
};
