/*
 * Turns the current frame of samples into one lane per channel, at most two, drawn as an outline,
 * a needle meter or spectrum bars. Analyse feeds each lane's meter, analyser and bars, and Paint
 * then draws the state they hold. The outline alone keeps no state: it reads the samples again
 * while painting. Settled looks at the same meters and bars to tell whether anything still moves.
 */
#include "platform/audiocontrols/AudioDisplay2.h"

#include "platform/audiocontrols/Colours.h"

#include <wx/graphics.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTopDb = 0.0f;
constexpr float kBottomDb = -80.0f;

// Any value but 2 and 3 gets the last palette. Paint draws modes 0 and 1 without bars, so they
// never come here from it.
BarPalette paletteOfMode(LONG mode)
{
    return mode == 2 ? BarPalette::Fire : mode == 3 ? BarPalette::Glass : BarPalette::Kryptonite;
}

} // namespace

CAudioDisplay2::CAudioDisplay2() : CAudioControlObject<IAudioDisplay2>(IID_IAudioDisplay2)
{
    m_background = 0x101010;
}

int CAudioDisplay2::BandCount() const
{
    // Stands in while there is no window: 240 / 7 gives 34 bands. With a window, 8 bands are kept
    // up to a width of 62, and 64 from 448 on.
    RECT client{0, 0, 240, 0};
    if (m_hWnd)
        GetClientRect(&client);
    return std::clamp(static_cast<int>(client.right / 7), 8, 64);
}

void CAudioDisplay2::Analyse(DWORD nowMs)
{
    // Channels past kLanes are not analysed. The meters and bars are updated in every mode, so a
    // change of mode finds them current.
    const int lanes = std::min<int>(Channels(), kLanes);
    for (int lane = 0; lane < lanes; ++lane) {
        std::vector<float> samples = ChannelSamples(lane);
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        m_meters[lane].Update(peak, nowMs);
        m_analysers[lane].Analyse(samples, SampleRate());
        m_bars[lane].Update(m_analysers[lane].Bands(BandCount(), true, kTopDb, kBottomDb), 55, nowMs, 400, 60);
    }
}

bool CAudioDisplay2::Settled() const
{
    // The lanes shown: those of the channels of the format.
    for (int lane = 0; lane < std::min<int>(Channels(), kLanes); ++lane)
        if (!m_bars[lane].AtRest() || !m_meters[lane].AtRest())
            return false;
    return true;
}

void CAudioDisplay2::PaintOutline(wxGraphicsContext& gc, int lane, double y, double width, double height)
{
    const std::vector<float> samples = ChannelSamples(lane);
    const double middle = y + height / 2;
    gc.SetPen(wxPen(WithAlpha(m_grid), 1));
    gc.StrokeLine(0, middle, width, middle);
    if (samples.empty() || width < 2)
        return;
    // The lowest and highest sample under each column, as one closed shape.
    const int columns = static_cast<int>(width);
    std::vector<wxPoint2DDouble> upper(columns), lower(columns);
    for (int c = 0; c < columns; ++c) {
        // With fewer samples than columns a span could be empty, so it takes at least one sample:
        // for 100 samples on 200 columns, columns 4 and 5 both show sample 2.
        size_t from = samples.size() * c / columns, to = std::max(samples.size() * (c + 1) / columns, from + 1);
        auto [low, high] = std::minmax_element(samples.begin() + from, samples.begin() + std::min(to, samples.size()));
        // y grows downwards, so the highest sample gives the upper edge. A sample of 1.0 lands one
        // unit inside the lane.
        upper[c] = {c + 0.5, middle - *high * (height / 2 - 1)};
        lower[c] = {c + 0.5, middle - *low * (height / 2 - 1)};
    }
    wxGraphicsPath path = gc.CreatePath();
    path.MoveToPoint(upper[0]);
    for (const auto& p : upper)
        path.AddLineToPoint(p);
    for (auto it = lower.rbegin(); it != lower.rend(); ++it)
        path.AddLineToPoint(*it);
    path.CloseSubpath();
    gc.SetBrush(wxBrush(WithAlpha(m_trace, 0.55)));
    gc.SetPen(wxPen(WithAlpha(MixColours(m_trace, ContrastColour(m_background), 0.45)), 1));
    gc.DrawPath(path);
}

void CAudioDisplay2::Paint(wxGraphicsContext& gc, int width, int height)
{
    // At least one lane, as the height is divided by the count.
    const int lanes = std::clamp<int>(Channels(), 1, kLanes);
    const double laneHeight = static_cast<double>(height) / lanes;
    for (int lane = 0; lane < lanes; ++lane) {
        const double y = lane * laneHeight;
        if (m_mode == 0) {
            PaintOutline(gc, lane, y, width, laneHeight);
        } else if (m_mode == 1) {
            // Meters side by side read better than stacked ones.
            const double w = static_cast<double>(width) / lanes;
            MeterLook look{MixColours(m_panel, 0xFFFFFF, 0.75), 0x202020, 0x1830C0};
            m_meters[lane].Draw(gc, lane * w + 2, 2, w - 4, height - 4, lanes > 1 ? (lane ? "R" : "L") : "", look);
        } else {
            const double margin = std::max(laneHeight * 0.06, 2.0);
            m_bars[lane].Draw(gc, margin, y + margin, width - 2 * margin, laneHeight - 2 * margin,
                              PaletteLook(paletteOfMode(m_mode)));
        }
        // A line parts stacked lanes only; the meters of mode 1 stand side by side.
        if (lane && m_mode != 1) {
            gc.SetPen(wxPen(WithAlpha(MixColours(m_background, ContrastColour(m_background), 0.25)), 1));
            gc.StrokeLine(0, y, width, y);
        }
    }
}
