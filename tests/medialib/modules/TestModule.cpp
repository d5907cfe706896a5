// A filter module that serves every class id with a renderer of that class,
// and can be told to refuse unloading.
#include "platform/dshow/BaseRenderer.h"
#include "platform/filters/ModuleServer.h"

namespace {

std::atomic<bool> g_refuseUnload{false};

class CAnyRenderer : public CBaseRenderer {
public:
    explicit CAnyRenderer(REFCLSID clsid) : CBaseRenderer(clsid) {}
    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    HRESULT DoRenderSample(IMediaSample*) override { return S_OK; }
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    return CreateInstanceOf(new CModuleObject<CAnyRenderer>(clsid), iid, out);
}

bool MayUnload()
{
    return !g_refuseUnload.load();
}

} // namespace module

extern "C" __attribute__((visibility("default"))) void TestModuleRefuseUnload(int refuse)
{
    g_refuseUnload = refuse != 0;
}
