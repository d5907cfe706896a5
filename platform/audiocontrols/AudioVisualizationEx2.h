// The equaliser: the mixed signal's spectrum as bands with peak markers,
// its look set value by value (the program sets whole presets).
#pragma once

#include "platform/audiocontrols/AudioControlObject.h"
#include "platform/audiocontrols/SpectrumAnalyser.h"
#include "platform/audiocontrols/SpectrumBars.h"

// The properties are plain stored values; Analyse and Paint read them afresh each time, so they
// may be set in whatever order a preset lists them.
class CAudioVisualizationEx2 final : public CAudioControlObject<IAudioVisualizationEx2> {
public:
    CAudioVisualizationEx2();

    HRESULT SetFrame(SAFEARRAY** frame) override { return TakeFrame(frame); }
    HRESULT SetFormat(LONG sampleRate, LONG channels) override { return SetFormatValues(sampleRate, channels); }
    HRESULT get_BackColor(LONG* v) override { return Read(m_background, v); }
    HRESULT put_BackColor(LONG v) override { return Write(m_background, v); }
    HRESULT get_LowColor(LONG* v) override { return Read(m_low, v); }
    HRESULT put_LowColor(LONG v) override { return Write(m_low, v); }
    HRESULT get_MidColor(LONG* v) override { return Read(m_mid, v); }
    HRESULT put_MidColor(LONG v) override { return Write(m_mid, v); }
    HRESULT get_HighColor(LONG* v) override { return Read(m_high, v); }
    // Also shifts the peak markers, whose colour Paint mixes half from this one and half from the
    // contrast to the background.
    HRESULT put_HighColor(LONG v) override { return Write(m_high, v); }
    HRESULT get_PeakHold(LONG* v) override { return Read(m_peakHold, v); }
    // Hold, fall and smoothing go to the bars exactly as stored; no limit is applied to them in
    // Analyse.
    HRESULT put_PeakHold(LONG v) override { return Write(m_peakHold, v); }
    HRESULT get_PeakFall(LONG* v) override { return Read(m_peakFall, v); }
    HRESULT put_PeakFall(LONG v) override { return Write(m_peakFall, v); }
    HRESULT get_PeakHeight(LONG* v) override { return Read(m_peakHeight, v); }
    // Drawn as 1..8: a stored 0 still gives a marker of height 1, so hiding the markers takes
    // put_ShowPeaks.
    HRESULT put_PeakHeight(LONG v) override { return Write(m_peakHeight, v); }
    HRESULT get_ShowPeaks(LONG* v) override { return Read(m_showPeaks, v); }
    HRESULT put_ShowPeaks(LONG v) override { return Write(m_showPeaks, v); }
    HRESULT get_BandCount(LONG* v) override { return Read(m_bandCount, v); }
    HRESULT put_BandCount(LONG v) override { return Write(m_bandCount, v); }
    HRESULT get_Smoothing(LONG* v) override { return Read(m_smoothing, v); }
    HRESULT put_Smoothing(LONG v) override { return Write(m_smoothing, v); }
    HRESULT get_Range(LONG* v) override { return Read(m_range, v); }
    // Used as 10..200, which keeps the lowest level below 0: a stored 5 acts as 10.
    HRESULT put_Range(LONG v) override { return Write(m_range, v); }
    HRESULT get_BandGap(LONG* v) override { return Read(m_bandGap, v); }
    HRESULT put_BandGap(LONG v) override { return Write(m_bandGap, v); }
    HRESULT get_Reflection(LONG* v) override { return Read(m_reflection, v); }
    HRESULT put_Reflection(LONG v) override { return Write(m_reflection, v); }
    HRESULT get_LogScale(LONG* v) override { return Read(m_logScale, v); }
    // This and the other on/off properties are LONGs tested against 0, so both 1 and -1 switch
    // them on.
    HRESULT put_LogScale(LONG v) override { return Write(m_logScale, v); }
    HRESULT get_FillStyle(LONG* v) override { return Read(m_fillStyle, v); }
    // Only 0 turns the colour zones on; other values all turn them off.
    HRESULT put_FillStyle(LONG v) override { return Write(m_fillStyle, v); }
    HRESULT get_RoundTops(LONG* v) override { return Read(m_roundTops, v); }
    HRESULT put_RoundTops(LONG v) override { return Write(m_roundTops, v); }
    HRESULT get_Segments(LONG* v) override { return Read(m_segments, v); }
    HRESULT put_Segments(LONG v) override { return Write(m_segments, v); }

    const CSpectrumBars& Bars() const { return m_bars; }
    const CSpectrumAnalyser& Analyser() const { return m_analyser; }
    // The number of bands really used, 1..1024. get_BandCount reads the stored value instead, so
    // after storing 0 the two differ: 0 there, 1 here.
    int BandCount() const;

private:
    void Analyse(DWORD nowMs) override;
    // There is no meter here, so the bars alone decide.
    bool Settled() const override { return m_bars.AtRest(); }
    void Paint(wxGraphicsContext& gc, int width, int height) override;

    // COLORREFs carry red in the lowest byte: low is green, mid yellow and high red.
    LONG m_low = 0x00FF00, m_mid = 0x00FFFF, m_high = 0x0000FF;
    LONG m_peakHold = 200, m_peakFall = 10, m_peakHeight = 2, m_showPeaks = 1;
    // Of these, the smoothing alone is used without limits.
    LONG m_bandCount = 54, m_smoothing = 60, m_range = 80, m_bandGap = 1;
    LONG m_reflection = 0, m_logScale = 0, m_fillStyle = 0, m_roundTops = 0, m_segments = 0;
    // Has to analyse a frame before its bands are handed to the bars.
    CSpectrumAnalyser m_analyser;
    CSpectrumBars m_bars;
};
