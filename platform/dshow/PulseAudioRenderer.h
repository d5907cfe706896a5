// The audio renderer (class ids of the DirectSound and waveOut renderers) on
// PulseAudio's threaded API: 16-bit PCM goes to the default sink through one
// playback stream per connection format; the IBasicAudio volume (hundredths
// of a dB, -10000 silence) and balance are the sink input's own volume.
// A write waits for room in the stream but gives up on Stop or a flush, and
// on a failed stream or context or after two seconds without progress, which
// drop the stream. Without a sound server (or after a
// drop) the samples are consumed at their time on the graph's clock, so the
// graph still runs.
#pragma once

#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/DShowGuids.h"

#include <mutex>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

class CPulseAudioRenderer : public CBaseRenderer, public IBasicAudio {
public:
    explicit CPulseAudioRenderer(IUnknown* outer = nullptr, REFCLSID clsid = CLSID_DSoundRender);
    ~CPulseAudioRenderer() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    void OnBeginFlush() override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;

    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;
    HRESULT put_Balance(LONG balance) override;
    HRESULT get_Balance(LONG* balance) override;

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);
    // The same renderer under the waveOut renderer's class id.
    static HRESULT CreateWaveOut(IUnknown* outer, REFIID iid, void** out);

private:
    // Everything below but the levels' accessors runs with the main loop locked.
    bool ContextReady();
    // The stream for the format, opened on first use; null without a server.
    pa_stream* Stream(const WAVEFORMATEX& format);
    bool StreamReady();
    // Writes while there is room; false when the write gave up.
    bool Write(const BYTE* data, std::size_t length);
    void DropStream();
    void DropContext();
    void ApplyLevels();
    void SetLevel(LONG& level, LONG value);
    LONG Level(const LONG& level);
    // Sets the interruption and wakes a waiting write.
    void Interrupt(bool on);
    // One wait for a callback, at most until the deadline; false once past it.
    bool WaitBefore(const struct timeval& deadline);
    bool Interrupted() const;

    static void OnContextState(pa_context* context, void* self);
    static void OnStreamEvent(pa_stream* stream, void* self);
    static void OnStreamWrite(pa_stream* stream, std::size_t bytes, void* self);

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::uint32_t m_streamRate = 0;
    std::uint8_t m_streamChannels = 0;
    bool m_noServer = false;
    bool m_interrupted = true;
    LONG m_volume = 0;
    LONG m_balance = 0;
    // Guards the connection's format against a disconnection while streaming.
    std::mutex m_formatMutex;
    bool m_streaming = false;
};
