/*
 * Keeps the bar heights and peak markers shown from frame to frame and paints them. Update takes
 * new band levels with a clock value and moves the stored state; Draw changes none of it, lays out
 * the bars and leaves each body to DrawBar. Sizes are fractions of the full height until Draw
 * turns them into pixels. BarLook carries the styling, and PaletteLook fills one for a named
 * palette.
 */
#include "platform/audiocontrols/SpectrumBars.h"

#include "platform/audiocontrols/Colours.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

namespace {

// The colour of a bar at a fraction of the full height.
COLORREF ColourAt(const BarLook& look, double fraction)
{
    if (look.zones)
        return fraction < 0.6 ? look.low : fraction < 0.85 ? look.mid : look.high;
    // At a fraction of 0.8 the weight between mid and high is (0.8 - 0.6) / 0.4, or one half.
    return fraction < 0.6 ? MixColours(look.low, look.mid, fraction / 0.6)
                          : MixColours(look.mid, look.high, (fraction - 0.6) / 0.4);
}

} // namespace

BarLook PaletteLook(BarPalette palette)
{
    // Fields that a palette does not set keep the defaults of BarLook.
    BarLook look;
    look.roundTops = true;
    switch (palette) {
    case BarPalette::Fire:
        // COLORREF has red in its lowest byte, so 0x0000A8 is a dark red and not a blue.
        look.low = 0x0000A8, look.mid = 0x0078FF, look.high = 0x30F0FF, look.peakColour = 0x0040C0;
        break;
    case BarPalette::Glass:
        look.low = 0x905018, look.mid = 0xD8B050, look.high = 0xFFF0C8, look.peakColour = 0x804010;
        look.alpha = 0.85;
        break;
    case BarPalette::Kryptonite:
        look.low = 0x005800, look.mid = 0x10B818, look.high = 0x70FF90, look.peakColour = 0x004400;
        look.segments = 2;
        look.roundTops = false;
        break;
    case BarPalette::Normal:
        look.low = 0x8A4A10, look.mid = 0xC07828, look.high = 0xE8B860, look.peakColour = 0x603008;
        break;
    }
    return look;
}

void CSpectrumBars::Update(const std::vector<float>& levels, int smoothing, DWORD nowMs, int holdMs, int fall)
{
    // A new band count starts afresh: old heights belong to other frequencies. Setting m_lastMs
    // makes this frame's drop zero.
    if (m_levels.size() != levels.size()) {
        m_levels.assign(levels.size(), 0.0f);
        m_peaks.assign(levels.size(), 0.0f);
        m_peakSince.assign(levels.size(), nowMs);
        m_lastMs = nowMs;
    }
    // The cap of 95 percent makes sure a bar still closes part of the distance in each update.
    const float keep = std::clamp(smoothing, 0, 95) / 100.0f;
    // A fall of 50 after 40 ms lowers a marker by 0.02. The unsigned difference stays right when
    // the millisecond clock wraps, and the cap of 1000 ms limits the jump after a pause.
    const float drop = std::max(fall, 1) / 100.0f * std::min<DWORD>(nowMs - m_lastMs, 1000) / 1000.0f;
    for (size_t b = 0; b < levels.size(); ++b) {
        // Rises show at once, falls are eased.
        float shown = levels[b] >= m_levels[b] ? levels[b] : m_levels[b] * keep + levels[b] * (1 - keep);
        // Easing alone only approaches zero, so tiny levels are set to it; AtRest compares for
        // exact zero and depends on this.
        m_levels[b] = shown < 0.002f ? 0.0f : shown;
        if (m_levels[b] >= m_peaks[b]) {
            m_peaks[b] = m_levels[b];
            // A level equal to the marker restarts the hold too, so the wait begins when the bar
            // drops below it.
            m_peakSince[b] = nowMs;
        } else if (nowMs - m_peakSince[b] > static_cast<DWORD>(std::max(holdMs, 0))) {
            // The marker never sinks below its bar, and lands on exact zero when the bar is there.
            m_peaks[b] = std::max(m_peaks[b] - drop, m_levels[b]);
        }
    }
    m_lastMs = nowMs;
}

bool CSpectrumBars::AtRest() const
{
    auto zero = [](float v) { return v == 0.0f; };
    return std::all_of(m_levels.begin(), m_levels.end(), zero) && std::all_of(m_peaks.begin(), m_peaks.end(), zero);
}

void CSpectrumBars::DrawBar(wxGraphicsContext& gc, double x, double bottom, double width, double height,
                            double full, const BarLook& look) const
{
    const double top = bottom - height;
    if (look.segments > 0) {
        // Segments of 4 are followed by one empty row, so a height of 15 draws three, at 0, 5 and
        // 10. Each takes a single colour from its middle.
        for (double s = 0; s + look.segments <= height; s += look.segments + 1) {
            gc.SetBrush(wxBrush(WithAlpha(ColourAt(look, (s + look.segments / 2.0) / full), look.alpha)));
            gc.DrawRectangle(x, bottom - s - look.segments, width, look.segments);
        }
        return;
    }
    if (look.zones) {
        // Low to 60 % of the full height, middle to 85 %, high above.
        const double limits[] = {0.0, 0.6, 0.85, 1.0};
        const COLORREF colours[] = {look.low, look.mid, look.high};
        for (int z = 0; z < 3; ++z) {
            // y grows downwards, so max cuts the zone at the bar's top. A bar of 70 in a full
            // height of 100 gets 60 of low and 10 of middle, and the high zone comes out empty and
            // ends the loop.
            double zoneBottom = bottom - full * limits[z], zoneTop = std::max(bottom - full * limits[z + 1], top);
            if (zoneTop >= zoneBottom)
                break;
            gc.SetBrush(wxBrush(WithAlpha(colours[z], look.alpha)));
            gc.DrawRectangle(x, zoneTop, width, zoneBottom - zoneTop);
        }
        return;
    }
    wxGraphicsGradientStops stops(WithAlpha(look.low, look.alpha), WithAlpha(look.high, look.alpha));
    stops.Add(WithAlpha(look.mid, look.alpha), 0.6f);
    // The gradient spans the full height and not the bar, so equal heights have equal colours in
    // all bars and a short bar stays in the low ones.
    gc.SetBrush(gc.CreateLinearGradientBrush(x, bottom, x, bottom - full, stops));
    if (look.roundTops && width >= 4)
        gc.DrawRoundedRectangle(x, top, width, height, std::min(width / 2, 3.0));
    else
        gc.DrawRectangle(x, top, width, height);
}

void CSpectrumBars::Draw(wxGraphicsContext& gc, double x, double y, double width, double height,
                         const BarLook& look) const
{
    const size_t count = m_levels.size();
    if (!count || width <= 0 || height <= 0)
        return;
    // A reflection gets the lowest fifth of the area, and the bars stand on the line above it.
    const double full = look.reflection ? height * 0.8 : height;
    const double bottom = y + full;
    // A gap takes at most half of a bar's share: 100 bars in a width of 100 get 0.5 instead of 1.
    const double gap = count > 1 ? std::min<double>(look.gap, width / count / 2) : 0;
    const double barWidth = std::max((width - gap * (count - 1)) / count, 0.5);
    gc.SetPen(*wxTRANSPARENT_PEN);
    for (size_t b = 0; b < count; ++b) {
        const double left = x + b * (barWidth + gap);
        double h = std::round(m_levels[b] * full);
        if (look.segments > 0)
            h = std::floor(h / (look.segments + 1)) * (look.segments + 1);
        if (h >= 1) {
            DrawBar(gc, left, bottom, barWidth, h, full, look);
            if (look.reflection) {
                BarLook faded = look;
                faded.alpha = look.alpha * 0.3;
                faded.roundTops = false;
                gc.PushState();
                // Together with the flip this maps y to 2 * bottom - y, so the copy hangs from the
                // bars' foot line. PopState undoes it before the marker and the next bar are
                // drawn.
                gc.Translate(0, 2 * bottom);
                gc.Scale(1, -1);
                DrawBar(gc, left, bottom, barWidth, std::min(h, height - full), full, faded);
                gc.PopState();
            }
        }
        if (look.peaks && m_peaks[b] > 0) {
            // The marker sits on top of its level, and max keeps it inside the area at full level.
            const double peakY = std::max(bottom - std::round(m_peaks[b] * full) - look.peakHeight, y);
            gc.SetBrush(wxBrush(WithAlpha(look.peakColour, look.alpha)));
            gc.DrawRectangle(left, peakY, barWidth, std::max(look.peakHeight, 1));
        }
    }
}
