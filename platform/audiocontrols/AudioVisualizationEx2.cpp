/*
 * Draws the mixed signal's spectrum as bars styled by stored properties. Analyse turns the samples
 * into band levels and hands them to the bars; Paint builds a fresh look from the fields and draws
 * what the bars hold. Numbers such as band count, range and gap are limited here, at use.
 */
#include "platform/audiocontrols/AudioVisualizationEx2.h"

#include "platform/audiocontrols/Colours.h"

#include <algorithm>
#include <cmath>

CAudioVisualizationEx2::CAudioVisualizationEx2() : CAudioControlObject<IAudioVisualizationEx2>(IID_IAudioVisualizationEx2)
{
    m_background = 0x000000;
    // The program feeds it frames of 1024 samples a channel.
    SetSamplesPerFrame(1024);
}

int CAudioVisualizationEx2::BandCount() const
{
    return std::clamp<LONG>(m_bandCount, 1, 1024);
}

void CAudioVisualizationEx2::Analyse(DWORD nowMs)
{
    m_analyser.Analyse(MixedSamples(), SampleRate());
    const float range = static_cast<float>(std::clamp<LONG>(m_range, 10, 200));
    // Levels run from 0 down to the negated range, so the default 80 covers 0 to -80.
    m_bars.Update(m_analyser.Bands(BandCount(), m_logScale != 0, 0.0f, -range), m_smoothing, nowMs, m_peakHold,
                  m_peakFall);
}

void CAudioVisualizationEx2::Paint(wxGraphicsContext& gc, int width, int height)
{
    BarLook look;
    look.low = m_low, look.mid = m_mid, look.high = m_high;
    look.zones = m_fillStyle == 0;
    look.gap = std::clamp<LONG>(m_bandGap, 0, 16);
    look.segments = std::clamp<LONG>(m_segments, 0, 16);
    look.roundTops = m_roundTops != 0;
    look.peaks = m_showPeaks != 0;
    look.peakHeight = std::clamp<LONG>(m_peakHeight, 1, 8);
    look.peakColour = MixColours(m_high, ContrastColour(m_background), 0.5);
    look.reflection = m_reflection != 0;
    // 3% of the shorter side: 400 by 200 gives 6.
    const double margin = std::max(std::min(width, height) * 0.03, 1.0);
    m_bars.Draw(gc, margin, margin, width - 2 * margin, height - 2 * margin, look);
}
