/*
 * Keeps a process-wide table of device categories, each with a function that lists its devices,
 * and offers it through a COM enumerator object. RegisterDeviceCategory fills the table;
 * CreateClassEnumerator looks the category up, calls its lister and wraps the monikers in an
 * enumerator. The table's mutex guards both lookup and registration, but is not held while a
 * lister runs.
 */
#include "platform/dshow/DeviceEnumerator.h"

#include "platform/com/UnknownObject.h"
#include "platform/dshow/ListEnum.h"

#include <mutex>
#include <utility>

namespace {

using CEnumMonikers = dshow::CListEnum<IEnumMoniker, IMoniker, ComPtr<IMoniker>>;

struct Categories {
    std::mutex mutex;
    std::vector<std::pair<CLSID, dshow::DeviceCategoryLister>> listers;
};

// Built on the first call, so a registration made during another file's static initialisation
// finds a finished table.
Categories& TheCategories()
{
    static Categories categories;
    return categories;
}

dshow::DeviceCategoryLister ListerOf(REFCLSID category)
{
    Categories& categories = TheCategories();
    std::lock_guard lock(categories.mutex);
    for (const auto& [clsid, lister] : categories.listers)
        if (clsid == category)
            return lister;
    return nullptr;
}

class CDeviceEnumerator : public CUnknown, public ICreateDevEnum {
public:
    explicit CDeviceEnumerator(IUnknown* outer) : CUnknown(outer) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_ICreateDevEnum)
            return GetInterface(static_cast<ICreateDevEnum*>(this), out);
        return CUnknown::NonDelegatingQueryInterface(iid, out);
    }

    // An unknown category and one without devices look alike: S_FALSE with a null enumerator, so
    // callers must not test with SUCCEEDED alone.
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator, DWORD) override
    {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        dshow::DeviceCategoryLister lister = ListerOf(category);
        std::vector<ComPtr<IMoniker>> monikers;
        if (lister)
            monikers = lister();
        if (monikers.empty())
            return S_FALSE;
        *enumerator = new CEnumMonikers(IID_IEnumMoniker, std::move(monikers));
        return S_OK;
    }
};

} // namespace

namespace dshow {
// Returns the lister it replaces, or null for a new category, so a caller can put the former one
// back. Registering null keeps the entry but makes the category appear empty.
DeviceCategoryLister RegisterDeviceCategory(REFCLSID category, DeviceCategoryLister lister)
{
    Categories& categories = TheCategories();
    std::lock_guard lock(categories.mutex);
    for (auto& [clsid, registered] : categories.listers)
        if (clsid == category)
            return std::exchange(registered, lister);
    categories.listers.emplace_back(category, lister);
    return nullptr;
}

HRESULT CreateDeviceEnumerator(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CDeviceEnumerator(outer), iid, out);
}
} // namespace dshow
