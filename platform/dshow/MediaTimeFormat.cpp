/*
 * Implements the time format part of seeking for objects that know only media time, so conversion
 * is a checked copy.
 */
#include "platform/dshow/MediaTimeFormat.h"

#include "platform/dshow/DShowGuids.h"

namespace dshow {

HRESULT IsMediaTimeFormat(const GUID* format)
{
    if (!format)
        return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

HRESULT GetMediaTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

HRESULT SetMediaTimeFormat(const GUID* format)
{
    HRESULT hr = IsMediaTimeFormat(format);
    // S_FALSE counts as success to FAILED(), so a refused format must become a real error;
    // E_POINTER passes through unchanged.
    return hr == S_FALSE ? E_INVALIDARG : hr;
}

HRESULT ConvertMediaTime(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat)
{
    if (!target)
        return E_POINTER;
    auto mediaTime = [](const GUID* f) { return !f || *f == TIME_FORMAT_MEDIA_TIME; };
    if (!mediaTime(targetFormat) || !mediaTime(sourceFormat))
        return E_INVALIDARG;
    *target = source;
    return S_OK;
}

} // namespace dshow
