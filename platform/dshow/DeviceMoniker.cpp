/*
 * Serves a device's text properties and creates the object it stands for. BindToStorage hands out
 * a property bag with its own copy of the properties, so a bag stays readable after the moniker is
 * gone, while BindToObject leaves creation to the function given at construction.
 */
#include "platform/dshow/DeviceMoniker.h"

namespace {

class CPropertyBag final : public CStandaloneObject<IPropertyBag> {
public:
    explicit CPropertyBag(DeviceProperties properties)
        : CStandaloneObject(IID_IPropertyBag), m_properties(std::move(properties))
    {
    }

    HRESULT Read(const WCHAR* name, VARIANT* value) override
    {
        if (!name || !value)
            return E_POINTER;
        for (const auto& [key, text] : m_properties) {
            if (key != name)
                continue;
            // The caller owns this string and has to free it. Passing the length keeps null
            // characters inside the text.
            BSTR copy = SysAllocStringLen(text.data(), UINT(text.size()));
            if (!copy)
                return E_OUTOFMEMORY;
            value->vt = VT_BSTR;
            value->bstrVal = copy;
            return S_OK;
        }
        return E_INVALIDARG;
    }

private:
    DeviceProperties m_properties;
};

} // namespace

CDeviceMoniker::CDeviceMoniker(DeviceProperties properties, Binder bind)
    : CStandaloneObject(IID_IMoniker), m_properties(std::move(properties)), m_bind(std::move(bind))
{
}

HRESULT CDeviceMoniker::BindToObject(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return m_bind(iid, out);
}

HRESULT CDeviceMoniker::BindToStorage(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid != IID_IPropertyBag)
        return E_NOINTERFACE;
    *out = static_cast<IPropertyBag*>(new CPropertyBag(m_properties));
    return S_OK;
}
