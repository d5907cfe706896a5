/*
 * Opens a file in the media detector and counts its streams, registering the stock classes before
 * CoCreateInstance asks for one.
 */
#include "platform/dshow/MediaDet.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/StockClasses.h"

namespace dshow {
HRESULT OpenMediaDet(const WideString& path, ComPtr<IMediaDet>& detector, LONG* streams)
{
    RegisterStockClasses();
    HRESULT hr = CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER, IID_IMediaDet, detector.PutVoid());
    BSTR name = SUCCEEDED(hr) ? SysAllocStringLen(path.data(), UINT(path.size())) : nullptr;
    if (SUCCEEDED(hr))
        hr = name ? detector->put_Filename(name) : E_OUTOFMEMORY;
    // Accepts null, so this one call also covers a failed creation or allocation.
    SysFreeString(name);
    *streams = 0;
    return FAILED(hr) ? hr : detector->get_OutputStreams(streams);
}
} // namespace dshow
