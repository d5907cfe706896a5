// A transform that works on samples in place: one input and one output pin,
// each sample handed on downstream after Transform; the output carries the
// input's type (or one derived from it), and flushing, segments, the end of the stream and seeking
// pass through.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"

#include <memory>

class CTransInPlaceFilter;

class CTransInPlaceInputPin : public CBaseInputPin {
public:
    CTransInPlaceInputPin(CTransInPlaceFilter* filter);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CTransInPlaceFilter* m_transform;
};

class CTransInPlaceOutputPin : public CBaseOutputPin {
public:
    CTransInPlaceOutputPin(CTransInPlaceFilter* filter);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override;

private:
    CTransInPlaceFilter* m_transform;
    CSeekingPassThru m_seeking;
};

class CTransInPlaceFilter : public CBaseFilter {
public:
    CTransInPlaceFilter(REFCLSID clsid, IUnknown* outer = nullptr);
    ~CTransInPlaceFilter() override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

    virtual HRESULT CheckInputType(const CMediaType* mt) = 0;
    // The type the output carries for an input type: the same by default.
    virtual HRESULT OutputTypeFor(const CMediaType& input, CMediaType* output);
    // Works on the sample on the streaming thread; a failure stops the stream.
    virtual HRESULT Transform(IMediaSample* sample) = 0;

private:
    friend class CTransInPlaceInputPin;
    friend class CTransInPlaceOutputPin;
    std::unique_ptr<CTransInPlaceInputPin> m_input;
    std::unique_ptr<CTransInPlaceOutputPin> m_output;
};
