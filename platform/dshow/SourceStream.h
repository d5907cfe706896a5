// Push streaming: an output pin whose own thread fills samples and delivers
// them downstream while its filter is paused or running, and which answers
// seeking by flushing downstream and restarting at the new position.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/MediaTimeFormat.h"

#include <mutex>
#include <thread>

class CSourceStream : public CBaseOutputPin, public CMediaTimeSeeking {
public:
    CSourceStream(CBaseFilter* filter, const WideString& name);
    ~CSourceStream() override;

    HRESULT QueryInterface(REFIID iid, void** out) override { return CBasePin::QueryInterface(iid, out); }
    ULONG AddRef() override { return CBasePin::AddRef(); }
    ULONG Release() override { return CBasePin::Release(); }

    HRESULT Active() override;
    HRESULT Inactive() override;

    // Fills one sample with data and times relative to the segment start;
    // S_FALSE when the stream has ended (the sample is then not sent).
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
    // The stream (re)starts at this position, before any FillBuffer.
    virtual void OnRestart(REFERENCE_TIME start) = 0;
    // The stream's length; the source's seeking needs it.
    virtual REFERENCE_TIME Duration() = 0;

    HRESULT GetCapabilities(DWORD* caps) override;
    HRESULT CheckCapabilities(DWORD* caps) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override;
    // Segment start and stop of the current run (streaming thread).
    REFERENCE_TIME StreamStart() const { return m_streamStart; }
    REFERENCE_TIME StreamStop() const { return m_streamStop; }

private:
    void StartThread();
    void StopThread();
    void ThreadProc();

    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_seekMutex;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_stop = -1; // -1: the duration
    double m_rateValue = 1.0;
    REFERENCE_TIME m_streamStart = 0;
    REFERENCE_TIME m_streamStop = 0;
};
