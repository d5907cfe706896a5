// IMediaSeeking of a filter that passes every call to the pin upstream of
// one of its input pins (transforms, renderers).
#pragma once

#include "platform/dshow/DShowInterfaces.h"

class CBasePin;

class CSeekingPassThru : public IMediaSeeking {
public:
    // owner: the object whose references this interface shares.
    CSeekingPassThru(IUnknown* owner, CBasePin* input) : m_owner(owner), m_input(input) {}
    virtual ~CSeekingPassThru() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override { return m_owner->QueryInterface(iid, out); }
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }

    HRESULT GetCapabilities(DWORD* caps) override;
    HRESULT CheckCapabilities(DWORD* caps) override;
    HRESULT IsFormatSupported(const GUID* format) override;
    HRESULT QueryPreferredFormat(GUID* format) override;
    HRESULT GetTimeFormat(GUID* format) override;
    HRESULT IsUsingTimeFormat(const GUID* format) override;
    HRESULT SetTimeFormat(const GUID* format) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                              const GUID* sourceFormat) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

private:
    // The upstream pin's seeking interface (one reference), or E_NOTIMPL.
    HRESULT Upstream(IMediaSeeking** seeking);
    template <class Call>
    HRESULT Pass(Call call);

    IUnknown* m_owner;
    CBasePin* m_input;
};
