// The visualisation of combined channels: one analog meter or one spectrum
// of the mixed signal between the upper and lower level. Tells its sinks of
// presses (1), releases (2), moves (3), sizes (4) and double clicks (5).
#pragma once

#include "platform/audiocontrols/AnalogMeter.h"
#include "platform/audiocontrols/AudioControlObject.h"
#include "platform/audiocontrols/SpectrumAnalyser.h"
#include "platform/audiocontrols/SpectrumBars.h"
#include "platform/com/ConnectionPoint.h"

// Has two interface bases, each with its own IUnknown part. Frames and properties come in through
// the main one, sinks connect through the container one, and both share one lifetime.
class CAudioVisualization2 final : public CAudioControlObject<IAudioVisualization2>, public IConnectionPointContainer {
public:
    CAudioVisualization2();

    // IUnknown of the container face.
    HRESULT QueryInterface(REFIID iid, void** out) override { return CAudioControlObject::QueryInterface(iid, out); }
    // Both faces count on the control object, so a reference taken through one may be released
    // through the other.
    ULONG AddRef() override { return CAudioControlObject::AddRef(); }
    ULONG Release() override { return CAudioControlObject::Release(); }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    HRESULT SetFormat(LONG sampleRate, LONG channels) override { return SetFormatValues(sampleRate, channels); }
    HRESULT SetFrame(SAFEARRAY** frame) override { return TakeFrame(frame); }
    HRESULT get_BackColor(LONG* v) override { return Read(m_background, v); }
    HRESULT put_BackColor(LONG v) override { return Write(m_background, v); }
    HRESULT get_PanelColor(LONG* v) override { return Read(m_panel, v); }
    HRESULT put_PanelColor(LONG v) override { return Write(m_panel, v); }
    HRESULT get_TraceColor(LONG* v) override { return Read(m_trace, v); }
    HRESULT put_TraceColor(LONG v) override { return Write(m_trace, v); }
    HRESULT get_GridColor(LONG* v) override { return Read(m_grid, v); }
    HRESULT put_GridColor(LONG v) override { return Write(m_grid, v); }
    HRESULT get_ScaleColor(LONG* v) override { return Read(m_scale, v); }
    HRESULT put_ScaleColor(LONG v) override { return Write(m_scale, v); }
    HRESULT get_Mode(LONG* v) override { return Read(m_mode, v); }
    // 0 shows the meter and 1 a spectrum on a linear scale; 3, 4 and 5 choose a palette, and other
    // values draw the normal one.
    HRESULT put_Mode(LONG v) override { return Write(m_mode, v); }
    HRESULT get_ShowScale(VARIANT_BOOL* v) override { return Read(m_showScale, v); }
    HRESULT put_ShowScale(VARIANT_BOOL v) override { return Write(m_showScale, v); }
    HRESULT get_ShowGrid(VARIANT_BOOL* v) override { return Read(m_showGrid, v); }
    HRESULT put_ShowGrid(VARIANT_BOOL v) override { return Write(m_showGrid, v); }
    HRESULT get_SamplesPerFrame(LONG* v) override { return Read(SamplesPerFrame(), v); }
    // The frame size is kept by the base class, so it goes through that class's setter and not
    // through Write.
    HRESULT put_SamplesPerFrame(LONG v) override { return SetSamplesPerFrame(v); }
    HRESULT get_UpperLevel(LONG* v) override { return Read(m_upper, v); }
    // The scale is drawn only while the upper level is above the lower one. When moving both, set
    // them in an order that keeps this true: from 0 and -80 to -90 and -120, lower first.
    HRESULT put_UpperLevel(LONG v) override { return Write(m_upper, v); }
    HRESULT get_LowerLevel(LONG* v) override { return Read(m_lower, v); }
    HRESULT put_LowerLevel(LONG v) override { return Write(m_lower, v); }
    HRESULT get_BarGap(LONG* v) override { return Read(m_gap, v); }
    // BandCount and Paint limit the gap to 0..8 where they use it, so a stored 20 acts as 8.
    HRESULT put_BarGap(LONG v) override { return Write(m_gap, v); }

    const CSpectrumBars& Bars() const { return m_bars; }
    const CSpectrumAnalyser& Analyser() const { return m_analyser; }
    const CAnalogMeter& Meter() const { return m_meter; }
    // Follows the current client width, so the result can differ between two calls when the window
    // is resized.
    int BandCount() const;
    // Linear in mode 1 alone; this also holds in mode 0, where the bars are updated but not shown.
    bool LogScale() const { return m_mode != 1; }

private:
    HRESULT QueryMore(REFIID iid, void** out) override;
    void Analyse(DWORD nowMs) override;
    // Both have to be at rest, because Analyse moves both: a hidden meter that is still falling
    // keeps the control unsettled.
    bool Settled() const override { return m_bars.AtRest() && m_meter.AtRest(); }
    void Paint(wxGraphicsContext& gc, int width, int height) override;
    void PaintScale(wxGraphicsContext& gc, double x, double y, double width, double height);
    void OnEventMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Bound to this object and to the one event interface; FindConnectionPoint refuses other ids.
    CConnectionPoint m_events{this, DIID_IAudioVisualization2Events};
    LONG m_panel = 0x202020, m_trace = 0xFFFFFF, m_grid = 0x505050, m_scale = 0x505050;
    LONG m_mode = 0;
    VARIANT_BOOL m_showScale = VARIANT_TRUE, m_showGrid = VARIANT_TRUE;
    // The levels are in dB, with the upper one at the top of the drawing; the defaults span 80.
    LONG m_upper = 0, m_lower = -80, m_gap = 1;
    // Holds the result of its last Analyse, from which Bands then reads; the bars and the meter
    // keep their own movement between frames.
    CSpectrumAnalyser m_analyser;
    CSpectrumBars m_bars;
    CAnalogMeter m_meter;
};
