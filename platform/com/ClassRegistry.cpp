/*
 * Maps class ids to creating functions in one table guarded by a mutex, and lets CoCreateInstance
 * look up and call them.
 */
#include "platform/com/ClassRegistry.h"

#include "platform/com/Apartment.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<CLSID, ClassCreateFunction> classes;
};

Registry& registry()
{
    // Built on first use, so code that registers during static initialisation finds it ready.
    static Registry r;
    return r;
}

ClassCreateFunction FindClass(REFCLSID clsid)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.classes.find(clsid);
    return it == r.classes.end() ? nullptr : it->second;
}

} // namespace

namespace com {

HRESULT RegisterClass(REFCLSID clsid, ClassCreateFunction create)
{
    if (!create || clsid == GUID_NULL)
        return E_INVALIDARG;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The first registration wins; emplace leaves an existing entry untouched.
    return r.classes.emplace(clsid, create).second ? S_OK : S_FALSE;
}

HRESULT UnregisterClass(REFCLSID clsid)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.classes.erase(clsid) ? S_OK : S_FALSE;
}

bool IsClassRegistered(REFCLSID clsid)
{
    return FindClass(clsid) != nullptr;
}

} // namespace com

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!com::IsThreadInitialized())
        return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC))
        return REGDB_E_CLASSNOTREG;
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    ClassCreateFunction create = FindClass(clsid);
    if (!create)
        return REGDB_E_CLASSNOTREG;
    // FindClass has released the lock by now, so the creating function may itself register or
    // create classes without a deadlock.
    return create(outer, iid, out);
}
