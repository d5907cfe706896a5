// Base of the runtime's renderers: one input pin; samples are held while
// paused (the filter is "ready" once it holds one), shown at their time on
// the graph's clock while running (at once without a clock), and the end
// of the stream is reported to the graph as EC_COMPLETE once running.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"

#include <condition_variable>
#include <memory>
#include <mutex>

class CBaseRenderer;

class CRendererInputPin : public CBaseInputPin {
public:
    CRendererInputPin(CBaseRenderer* renderer, const WideString& name);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

private:
    CBaseRenderer* m_renderer;
};

class CBaseRenderer : public CBaseFilter {
public:
    CBaseRenderer(REFCLSID clsid, IUnknown* outer = nullptr);
    ~CBaseRenderer() override;
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;

    virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
    // Called on the streaming thread when the sample is due.
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;
    // Called on the streaming thread at the end of the stream, before the
    // graph hears of it.
    virtual void OnEndOfStream() {}
    // Called when a flush begins, before the streaming thread is released.
    virtual void OnBeginFlush() {}

    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME start) override;
    // VFW_S_STATE_INTERMEDIATE while paused without a sample or the end.
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;

    bool IsFlushing() const { return m_pin->IsFlushing(); }
    // Segment start plus the end time of the last sample shown.
    REFERENCE_TIME CurrentPosition();

private:
    friend class CRendererInputPin;
    class Seeking : public CSeekingPassThru {
    public:
        Seeking(CBaseRenderer* renderer);
        HRESULT GetCurrentPosition(LONGLONG* current) override;

    private:
        CBaseRenderer* m_renderer;
    };

    HRESULT Receive(IMediaSample* sample);
    HRESULT EndOfStream();
    void BeginFlush();
    // Waits until the sample is due; false when the stream left running.
    bool WaitUntilDue(std::unique_lock<std::mutex>& lock, IMediaSample* sample);
    void SendCompleteLocked(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<CRendererInputPin> m_pin;
    Seeking m_seeking;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    FILTER_STATE m_streamState = State_Stopped;
    IReferenceClock* m_streamClock = nullptr;
    REFERENCE_TIME m_streamStart = 0;
    bool m_holding = false;
    bool m_endOfStream = false;
    bool m_completeSent = false;
    REFERENCE_TIME m_lastTime = 0;
};
