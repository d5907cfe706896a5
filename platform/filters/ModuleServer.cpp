/*
 * Serves a module's two DLL entry points. DllGetClassObject makes a factory bound to one class id,
 * and that factory's CreateInstance calls the same module::CreateObject hook that vetted the id.
 * The count from LiveObjects, raised by objects and factories alike, and the lock count together
 * decide whether DllCanUnloadNow may answer S_OK.
 */
#include "platform/filters/ModuleServer.h"

#include "platform/com/StandaloneObject.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace module {

std::atomic<long>& LiveObjects()
{
    // Built on first use, so a static initializer elsewhere can count an object without depending
    // on initialization order.
    static std::atomic<long> count{0};
    return count;
}

namespace {

std::atomic<long> g_locks{0};

// The class factory of one class id; counted as a live object itself.
class CClassFactory final : public CStandaloneObject<IClassFactory> {
public:
    explicit CClassFactory(REFCLSID clsid) : CStandaloneObject(IID_IClassFactory), m_clsid(clsid) { ++LiveObjects(); }
    ~CClassFactory() override { --LiveObjects(); }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Aggregation is refused before the hook runs, with *out already null.
        return outer ? CLASS_E_NOAGGREGATION : CreateObject(m_clsid, iid, out);
    }
    HRESULT LockServer(BOOL lock) override
    {
        lock ? ++g_locks : --g_locks;
        return S_OK;
    }

private:
    CLSID m_clsid;
};

} // namespace
} // namespace module

MODULE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Probe the class first, so that unknown ids get no factory.
    void* probe = nullptr;
    HRESULT hr = module::CreateObject(clsid, IID_IUnknown, &probe);
    if (FAILED(hr))
        return hr;
    // The probe was made only to test the id; releasing it here also undoes its effect on the live
    // count.
    static_cast<IUnknown*>(probe)->Release();
    auto* factory = new module::CClassFactory(clsid);
    hr = factory->QueryInterface(iid, out);
    // Gives up the local reference: after a successful query the caller's keeps the factory alive,
    // after a failed one nothing does.
    factory->Release();
    return hr;
}

MODULE_EXPORT HRESULT DllCanUnloadNow()
{
    bool idle = module::LiveObjects().load() == 0 && module::g_locks.load() == 0;
    return idle && module::MayUnload() ? S_OK : S_FALSE;
}
