// The sample grabber: a pass-through filter that shows each sample to the
// caller's callback on the streaming thread (SampleCB, mode 0, or BufferCB,
// mode 1) and can keep a copy of the last one; a media type set before
// connecting restricts what it accepts. There is no one-shot mode and no
// sample hand-out (E_NOTIMPL).
#pragma once

#include "platform/dshow/TransInPlaceFilter.h"

#include <mutex>
#include <vector>

struct ISampleGrabberCB : IUnknown {
    virtual HRESULT SampleCB(double sampleTime, IMediaSample* sample) = 0;
    virtual HRESULT BufferCB(double sampleTime, BYTE* buffer, LONG length) = 0;
};

struct ISampleGrabber : IUnknown {
    virtual HRESULT SetOneShot(BOOL oneShot) = 0;
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT SetBufferSamples(BOOL buffer) = 0;
    // size in bytes; a null buffer asks for the size only.
    virtual HRESULT GetCurrentBuffer(LONG* size, LONG* buffer) = 0;
    virtual HRESULT GetCurrentSample(IMediaSample** sample) = 0;
    virtual HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) = 0;
};

class CSampleGrabber : public CTransInPlaceFilter, public ISampleGrabber {
public:
    explicit CSampleGrabber(IUnknown* outer = nullptr);
    ~CSampleGrabber() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT SetOneShot(BOOL oneShot) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT SetBufferSamples(BOOL buffer) override;
    HRESULT GetCurrentBuffer(LONG* size, LONG* buffer) override;
    HRESULT GetCurrentSample(IMediaSample** sample) override;
    HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) override;

    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT Transform(IMediaSample* sample) override;

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

private:
    std::mutex m_mutex;
    CMediaType m_accepted;
    ISampleGrabberCB* m_callback = nullptr;
    LONG m_which = 0;
    bool m_buffer = false;
    std::vector<BYTE> m_last;
};
