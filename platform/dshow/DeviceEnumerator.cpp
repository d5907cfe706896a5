#include "platform/dshow/DeviceEnumerator.h"

#include "platform/com/UnknownObject.h"

namespace {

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

    HRESULT CreateClassEnumerator(REFCLSID, IEnumMoniker** enumerator, DWORD) override
    {
        if (!enumerator)
            return E_POINTER;
        *enumerator = nullptr;
        return S_FALSE;
    }
};

} // namespace

namespace dshow {
HRESULT CreateDeviceEnumerator(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CDeviceEnumerator(outer), iid, out);
}
} // namespace dshow
