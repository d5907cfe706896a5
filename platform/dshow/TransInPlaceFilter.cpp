/*
 * Passes samples from an input pin to an output pin without copying them. Receive lets the
 * filter's Transform work on the sample and delivers that same sample; end of stream, flushes and
 * segments are forwarded likewise. OutputTypeFor ties the two pins' media types together, so the
 * input must be connected before the output can offer or accept a type.
 */
#include "platform/dshow/TransInPlaceFilter.h"

CTransInPlaceInputPin::CTransInPlaceInputPin(CTransInPlaceFilter* filter)
    : CBaseInputPin(filter, u"XForm In"), m_transform(filter)
{
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* mt)
{
    HRESULT hr = m_transform->CheckInputType(mt);
    if (hr != S_OK)
        return hr;
    // With the output already connected, a new input type must also suit the filter downstream,
    // which is asked about the output type it would lead to.
    IPin* downstream = m_transform->m_output->GetConnected();
    if (!downstream)
        return S_OK;
    CMediaType output;
    hr = m_transform->OutputTypeFor(*mt, &output);
    return FAILED(hr) ? hr : downstream->QueryAccept(&output);
}

HRESULT CTransInPlaceInputPin::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Anything but S_OK from the base, S_FALSE included, returns before the sample is transformed
    // or delivered.
    if (hr != S_OK)
        return hr;
    hr = m_transform->Transform(sample);
    // Success codes other than S_OK do not hold the sample back; a failure aborts the graph and
    // the sample is not delivered.
    if (FAILED(hr)) {
        m_transform->NotifyEvent(EC_ERRORABORT, hr, 0);
        return hr;
    }
    return m_transform->m_output->Deliver(sample);
}

HRESULT CTransInPlaceInputPin::EndOfStream()
{
    return m_transform->m_output->DeliverEndOfStream();
}

HRESULT CTransInPlaceInputPin::BeginFlush()
{
    // This pin enters the flush before downstream does; the result returned is downstream's.
    CBaseInputPin::BeginFlush();
    return m_transform->m_output->DeliverBeginFlush();
}

HRESULT CTransInPlaceInputPin::EndFlush()
{
    CBaseInputPin::EndFlush();
    return m_transform->m_output->DeliverEndFlush();
}

HRESULT CTransInPlaceInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CBaseInputPin::NewSegment(start, stop, rate);
    return m_transform->m_output->DeliverNewSegment(start, stop, rate);
}

// Reads filter->m_input, so the input pin must exist already. Members are built in declaration
// order, which means m_input has to be declared before m_output in the filter.
CTransInPlaceOutputPin::CTransInPlaceOutputPin(CTransInPlaceFilter* filter)
    : CBaseOutputPin(filter, u"XForm Out"), m_transform(filter), m_seeking(filter->GetOwner(), filter->m_input.get())
{
}

HRESULT CTransInPlaceOutputPin::PinQueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), out);
    return CBaseOutputPin::PinQueryInterface(iid, out);
}

HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* mt)
{
    CTransInPlaceInputPin* input = m_transform->m_input.get();
    if (!input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    CMediaType output;
    HRESULT hr = m_transform->OutputTypeFor(input->CurrentMediaType(), &output);
    // Just the type derived from the input's current one is accepted; a different one gives
    // S_FALSE.
    return SUCCEEDED(hr) && *mt == output ? S_OK : S_FALSE;
}

HRESULT CTransInPlaceOutputPin::GetMediaType(int position, CMediaType* mt)
{
    CTransInPlaceInputPin* input = m_transform->m_input.get();
    if (!input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // One type is offered, at position 0.
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    return m_transform->OutputTypeFor(input->CurrentMediaType(), mt);
}

HRESULT CTransInPlaceOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // Samples pass through from upstream; this allocator only has to exist.
    ALLOCATOR_PROPERTIES wanted{1, 1, 1, 0}, actual;
    (void)request;
    // Asks for one buffer of one byte, with alignment 1 and no prefix.
    return allocator->SetProperties(&wanted, &actual);
}

CTransInPlaceFilter::CTransInPlaceFilter(REFCLSID clsid, IUnknown* outer)
    : CBaseFilter(clsid, outer), m_input(std::make_unique<CTransInPlaceInputPin>(this)),
      m_output(std::make_unique<CTransInPlaceOutputPin>(this))
{
}

CTransInPlaceFilter::~CTransInPlaceFilter() = default;

// Index 0 is the input and 1 the output; other values give null.
CBasePin* CTransInPlaceFilter::GetPin(int index)
{
    return index == 0 ? static_cast<CBasePin*>(m_input.get())
                      : index == 1 ? static_cast<CBasePin*>(m_output.get()) : nullptr;
}

// The output type equals the input type, as the sample's format does not change on the way
// through.
HRESULT CTransInPlaceFilter::OutputTypeFor(const CMediaType& input, CMediaType* output)
{
    *output = input;
    return S_OK;
}
