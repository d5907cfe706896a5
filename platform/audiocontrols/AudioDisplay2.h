// The display of separate channels: one lane per channel with its outline,
// analog meter or spectrum.
#pragma once

#include "platform/audiocontrols/AnalogMeter.h"
#include "platform/audiocontrols/AudioControlObject.h"
#include "platform/audiocontrols/SpectrumAnalyser.h"
#include "platform/audiocontrols/SpectrumBars.h"

#include <array>

// Shows the samples the base class holds; the base calls for the analysis and the painting through
// the private overrides. The properties mostly pass straight to the base's Read and Write. An
// instance keeps a full set of analyser, bars and meter for each possible lane, whatever the mode
// or the number of channels.
class CAudioDisplay2 final : public CAudioControlObject<IAudioDisplay2> {
public:
    // Sizes the arrays below and caps the lanes analysed, checked for rest and painted. Paint
    // labels meters with "L" and "R" only, so a higher value needs new labels too.
    static constexpr int kLanes = 2;

    CAudioDisplay2();

    HRESULT SetFrame(SAFEARRAY** frame) override { return TakeFrame(frame); }
    HRESULT get_Mode(LONG* v) override { return Read(m_mode, v); }
    HRESULT put_Mode(LONG v) override { return Write(m_mode, v); }
    HRESULT get_BackColor(LONG* v) override { return Read(m_background, v); }
    HRESULT put_BackColor(LONG v) override { return Write(m_background, v); }
    HRESULT get_TraceColor(LONG* v) override { return Read(m_trace, v); }
    HRESULT put_TraceColor(LONG v) override { return Write(m_trace, v); }
    HRESULT get_PanelColor(LONG* v) override { return Read(m_panel, v); }
    HRESULT put_PanelColor(LONG v) override { return Write(m_panel, v); }
    HRESULT get_GridColor(LONG* v) override { return Read(m_grid, v); }
    HRESULT put_GridColor(LONG v) override { return Write(m_grid, v); }
    HRESULT get_SamplesPerFrame(LONG* v) override { return Read(SamplesPerFrame(), v); }
    HRESULT put_SamplesPerFrame(LONG v) override { return SetSamplesPerFrame(v); }
    HRESULT get_Channels(LONG* v) override { return Read(Channels(), v); }
    HRESULT put_Channels(LONG v) override { return SetChannels(v); }
    HRESULT get_SampleRate(LONG* v) override { return Read(SampleRate(), v); }
    HRESULT put_SampleRate(LONG v) override { return SetSampleRate(v); }

    // The lane indexes a std::array unchecked here and in the next two: it must be from 0 to
    // kLanes - 1. A lane past the channel count keeps what it last held.
    const CSpectrumBars& Bars(int lane) const { return m_bars[lane]; }
    const CSpectrumAnalyser& Analyser(int lane) const { return m_analysers[lane]; }
    const CAnalogMeter& Meter(int lane) const { return m_meters[lane]; }
    int BandCount() const;

private:
    void Analyse(DWORD nowMs) override;
    bool Settled() const override;
    void Paint(wxGraphicsContext& gc, int width, int height) override;
    void PaintOutline(wxGraphicsContext& gc, int lane, double y, double width, double height);

    // 0 is the outline, 1 the meters; any other value draws bars, with 2 and 3 choosing their own
    // palettes.
    LONG m_mode = 0;
    LONG m_trace = 0x40FF40;
    LONG m_panel = 0x202020;
    LONG m_grid = 0x606060;
    std::array<CSpectrumAnalyser, kLanes> m_analysers;
    std::array<CSpectrumBars, kLanes> m_bars;
    std::array<CAnalogMeter, kLanes> m_meters;
};
