/*
 * Ends a stream by discarding its samples, while letting a caller choose which media type may
 * connect. SetAcceptedType stores the restriction and CheckMediaType reads it at the next type
 * check, both under one mutex, as they may run on different threads.
 */
#include "platform/filters/VxTestRenderer.h"

#include "platform/dshow/BaseRenderer.h"
#include "platform/filters/ModuleServer.h"

#include <memory>
#include <mutex>

namespace {

class CVxTestRenderer : public CBaseRenderer, public IVxTestRenderer {
public:
    CVxTestRenderer() : CBaseRenderer(CLSID_VxTestRenderer) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IVxTestRenderer)
            return GetInterface(static_cast<IVxTestRenderer*>(this), out);
        return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT SetAcceptedType(const AM_MEDIA_TYPE* mt) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replaces an earlier restriction, or drops it on null. Nothing is rechecked here, so an
        // existing connection stays as it is.
        m_accepted = mt ? std::make_unique<CMediaType>(*mt) : nullptr;
        return S_OK;
    }

    HRESULT CheckMediaType(const CMediaType* mt) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_accepted) // a byte stream is parsed, not rendered
            return mt->majortype != MEDIATYPE_Stream ? S_OK : S_FALSE;
        // With a restriction set the byte-stream rule no longer applies: restricting to
        // MEDIATYPE_Stream lets such a stream in.
        return mt->MatchesPartial(m_accepted.get()) ? S_OK : S_FALSE;
    }

    // Reports success without touching the sample.
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }

private:
    std::mutex m_mutex;
    std::unique_ptr<CMediaType> m_accepted;
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxTestRenderer)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxTestRenderer>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
