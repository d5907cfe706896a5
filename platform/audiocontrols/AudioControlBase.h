// What the three visualisation controls share: the format and the newest
// sample frame, the window, and drawing double buffered with
// wxGraphicsContext (into an image, then onto the window in one step).
// The window forwards its context menu, its keys and a left press to its
// parent.
#pragma once

#include "platform/com/SafeArray.h"
#include "platform/ui/Wnd.h"

#include <vector>

class wxGraphicsContext;
class wxImage;

class CAudioControlBase : public CWnd {
public:
    static constexpr const char* kClassName = "AudioVisualisation";

    // The control drawn at a size, as the window shows it.
    wxImage Render(int width, int height);
    LONG Channels() const { return m_channels; }
    LONG SampleRate() const { return m_rate; }
    LONG SamplesPerFrame() const { return m_samplesPerFrame; }
    // Samples of the newest frame, channel by channel (-1..1).
    std::vector<float> ChannelSamples(int channel) const;
    // All channels mixed.
    std::vector<float> MixedSamples() const;
    // The newest frame is silence and what the control shows has settled.
    bool AtRest() const;

protected:
    HRESULT MakeWindow(HWND parent, const RECT* rect, UINT id, DWORD style, HWND* window);
    // A frame of channels x samples per frame values; shorter frames are
    // padded with zeros, no frame is silence.
    HRESULT TakeFrame(SAFEARRAY** frame);
    // 0 and negative values are refused (E_INVALIDARG).
    HRESULT SetFormatValues(LONG sampleRate, LONG channels);
    HRESULT SetSamplesPerFrame(LONG count);
    HRESULT SetChannels(LONG channels) { return SetFormatValues(m_rate, channels); }
    HRESULT SetSampleRate(LONG rate) { return SetFormatValues(rate, m_channels); }
    // A setting: stored and shown.
    template <class T>
    HRESULT Write(T& member, T value)
    {
        member = value;
        Invalidate(FALSE);
        return S_OK;
    }
    template <class T>
    static HRESULT Read(const T& member, T* out)
    {
        if (!out)
            return E_POINTER;
        *out = member;
        return S_OK;
    }
    // After each frame.
    virtual void Analyse(DWORD nowMs) = 0;
    // Nothing shown still falls back on empty frames.
    virtual bool Settled() const = 0;
    virtual void Paint(wxGraphicsContext& gc, int width, int height) = 0;
    // Mouse and size messages, which a control may tell its sinks of.
    virtual void OnEventMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/) {}
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    LONG m_background = 0x000000;

private:
    void Draw(wxGraphicsContext& gc, int width, int height);

    LONG m_channels = 2;
    LONG m_rate = 44100;
    LONG m_samplesPerFrame = 4096;
    std::vector<short> m_frame;
};
