// The output pin of a filter that turns its input's stream into another:
// it connects only once the input is, asks for buffers of at least the
// given count and size, and passes seeking upstream through the input.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"

#include <algorithm>

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(CBaseFilter* filter, const WideString& name, CBasePin* input, LONG buffers, LONG bufferSize)
        : CBaseOutputPin(filter, name), m_input(input), m_seeking(filter->GetOwner(), input), m_buffers(buffers),
          m_bufferSize(bufferSize)
    {
    }
    HRESULT CheckConnect(IPin* pin) override
    {
        return m_input->IsConnected() ? CBaseOutputPin::CheckConnect(pin) : VFW_E_NOT_CONNECTED;
    }
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override
    {
        request->cBuffers = std::max(request->cBuffers, m_buffers);
        request->cbBuffer = std::max(request->cbBuffer, m_bufferSize);
        ALLOCATOR_PROPERTIES actual;
        return allocator->SetProperties(request, &actual);
    }

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IMediaSeeking)
            return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), out);
        return CBaseOutputPin::PinQueryInterface(iid, out);
    }

    CBasePin* m_input;

private:
    CSeekingPassThru m_seeking;
    LONG m_buffers;
    LONG m_bufferSize;
};
