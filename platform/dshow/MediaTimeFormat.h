// The one time format of the runtime's seeking: media time (100-ns units).
#pragma once

#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/DShowTypes.h"

namespace dshow {
// S_OK for media time, S_FALSE for any other format.
HRESULT IsMediaTimeFormat(const GUID* format);
HRESULT GetMediaTimeFormat(GUID* format);
// S_OK for media time, E_INVALIDARG otherwise.
HRESULT SetMediaTimeFormat(const GUID* format);
// Media time to media time (a null format counts as the current one).
HRESULT ConvertMediaTime(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat);
} // namespace dshow

// IMediaSeeking's format members for an object that seeks in media time only.
class CMediaTimeSeeking : public IMediaSeeking {
public:
    HRESULT IsFormatSupported(const GUID* format) override { return dshow::IsMediaTimeFormat(format); }
    HRESULT QueryPreferredFormat(GUID* format) override { return dshow::GetMediaTimeFormat(format); }
    HRESULT GetTimeFormat(GUID* format) override { return dshow::GetMediaTimeFormat(format); }
    HRESULT IsUsingTimeFormat(const GUID* format) override { return dshow::IsMediaTimeFormat(format); }
    HRESULT SetTimeFormat(const GUID* format) override { return dshow::SetMediaTimeFormat(format); }
    HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                              const GUID* sourceFormat) override
    {
        return dshow::ConvertMediaTime(target, targetFormat, source, sourceFormat);
    }
};
