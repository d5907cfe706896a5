// The audio renderer (class ids of the DirectSound and waveOut renderers) on PulseAudio:
// 16-bit PCM goes to the default sink, scaled by the IBasicAudio volume
// (hundredths of a dB, -10000 silence) and balance. Without a sound server
// the samples are consumed at their time on the graph's clock, so the graph
// still runs.
#pragma once

#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowGuids.h"

#include <atomic>
#include <mutex>
#include <vector>

struct pa_simple;

class CPulseAudioRenderer : public CBaseRenderer, public IBasicAudio {
public:
    explicit CPulseAudioRenderer(IUnknown* outer = nullptr, REFCLSID clsid = CLSID_DSoundRender);
    ~CPulseAudioRenderer() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT Stop() override;

    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;
    HRESULT put_Balance(LONG balance) override;
    HRESULT get_Balance(LONG* balance) override;

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);
    // The same renderer under the waveOut renderer's class id.
    static HRESULT CreateWaveOut(IUnknown* outer, REFIID iid, void** out);

private:
    // Opens the stream for the connection's format on first use.
    pa_simple* Stream();
    void CloseStream();

    std::mutex m_streamMutex;
    pa_simple* m_stream = nullptr;
    bool m_noServer = false;
    std::vector<std::int16_t> m_scaled;
    std::atomic<LONG> m_volume{0};
    std::atomic<LONG> m_balance{0};
};
