/*
 * Answers a filter's seeking calls by handing them to the pin connected upstream of its input, so
 * a request climbs the chain until a pin such as CSourceStream handles it itself. The methods wrap
 * their arguments in a lambda for Pass, which gets the interface from Upstream and runs the lambda
 * on it. Nothing is remembered between calls, so a reconnected input is picked up by the next one.
 */
#include "platform/dshow/SeekingPassThru.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/BasePin.h"

HRESULT CSeekingPassThru::Upstream(IMediaSeeking** seeking)
{
    ComPtr<IPin> peer;
    // An unconnected input ends here, before *seeking is written.
    if (FAILED(m_input->ConnectedTo(peer.Put())))
        return VFW_E_NOT_CONNECTED;
    // The reference obtained here passes to the caller; the one on the peer is dropped with the
    // ComPtr. Whatever the cause of a failure, it is reported as E_NOTIMPL.
    HRESULT hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking));
    return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// Keeps the upstream interface referenced while the lambda runs and returns the lambda's result
// unchanged. When Upstream fails the lambda does not run, so the caller's out arguments stay
// untouched.
template <class Call>
HRESULT CSeekingPassThru::Pass(Call call)
{
    ComPtr<IMediaSeeking> upstream;
    HRESULT hr = Upstream(upstream.Put());
    return FAILED(hr) ? hr : call(upstream.Get());
}

HRESULT CSeekingPassThru::GetCapabilities(DWORD* caps)
{
    return Pass([&](IMediaSeeking* s) { return s->GetCapabilities(caps); });
}

HRESULT CSeekingPassThru::CheckCapabilities(DWORD* caps)
{
    return Pass([&](IMediaSeeking* s) { return s->CheckCapabilities(caps); });
}

HRESULT CSeekingPassThru::IsFormatSupported(const GUID* format)
{
    return Pass([&](IMediaSeeking* s) { return s->IsFormatSupported(format); });
}

HRESULT CSeekingPassThru::QueryPreferredFormat(GUID* format)
{
    return Pass([&](IMediaSeeking* s) { return s->QueryPreferredFormat(format); });
}

HRESULT CSeekingPassThru::GetTimeFormat(GUID* format)
{
    return Pass([&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
}

HRESULT CSeekingPassThru::IsUsingTimeFormat(const GUID* format)
{
    return Pass([&](IMediaSeeking* s) { return s->IsUsingTimeFormat(format); });
}

// The format is held upstream, not here, so it also governs positions read later through this
// object.
HRESULT CSeekingPassThru::SetTimeFormat(const GUID* format)
{
    return Pass([&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
}

HRESULT CSeekingPassThru::GetDuration(LONGLONG* duration)
{
    return Pass([&](IMediaSeeking* s) { return s->GetDuration(duration); });
}

HRESULT CSeekingPassThru::GetStopPosition(LONGLONG* stop)
{
    return Pass([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}

HRESULT CSeekingPassThru::GetCurrentPosition(LONGLONG* current)
{
    return Pass([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
}

HRESULT CSeekingPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                            const GUID* sourceFormat)
{
    return Pass([&](IMediaSeeking* s) { return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat); });
}

HRESULT CSeekingPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    return Pass([&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
}

HRESULT CSeekingPassThru::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    return Pass([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
}

HRESULT CSeekingPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return Pass([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}

// The rate is not checked here: with a CSourceStream directly upstream, 0 comes back as
// E_INVALIDARG from there.
HRESULT CSeekingPassThru::SetRate(double rate)
{
    return Pass([&](IMediaSeeking* s) { return s->SetRate(rate); });
}

HRESULT CSeekingPassThru::GetRate(double* rate)
{
    return Pass([&](IMediaSeeking* s) { return s->GetRate(rate); });
}

HRESULT CSeekingPassThru::GetPreroll(LONGLONG* preroll)
{
    return Pass([&](IMediaSeeking* s) { return s->GetPreroll(preroll); });
}
