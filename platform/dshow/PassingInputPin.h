// The input pin of a filter that turns its stream into another on its one
// output pin: it hands each sample's bytes and times to the filter, drains
// the filter at the end of the stream before the end goes on, and passes
// flushes and new segments on to the output, telling the filter when what
// it holds of the stream is to be dropped.
#pragma once

#include "platform/dshow/BasePin.h"

#include <limits>

class CPassingInputPin : public CBaseInputPin {
public:
    // The time of a sample that carries none.
    static constexpr REFERENCE_TIME kNoTime = std::numeric_limits<REFERENCE_TIME>::min();

    using CBaseInputPin::CBaseInputPin;

    HRESULT Receive(IMediaSample* sample) override
    {
        HRESULT hr = CBaseInputPin::Receive(sample);
        if (hr != S_OK)
            return hr;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        REFERENCE_TIME start = kNoTime, end = kNoTime;
        if (FAILED(sample->GetTime(&start, &end)))
            start = end = kNoTime;
        return ReceiveData(data, sample->GetActualDataLength(), start, end);
    }
    HRESULT EndOfStream() override
    {
        Drain();
        return Output()->DeliverEndOfStream();
    }
    HRESULT BeginFlush() override
    {
        CBaseInputPin::BeginFlush();
        return Output()->DeliverBeginFlush();
    }
    HRESULT EndFlush() override
    {
        Restart();
        CBaseInputPin::EndFlush();
        return Output()->DeliverEndFlush();
    }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override
    {
        CBaseInputPin::NewSegment(start, stop, rate);
        if (RestartsAtNewSegment())
            Restart();
        return Output()->DeliverNewSegment(start, stop, rate);
    }

protected:
    virtual CBaseOutputPin* Output() = 0;
    virtual HRESULT ReceiveData(const BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME end) = 0;
    // Whatever the filter still holds goes out.
    virtual void Drain() = 0;
    // What the filter holds of the stream is dropped.
    virtual void Restart() = 0;
    virtual bool RestartsAtNewSegment() const { return true; }
};
