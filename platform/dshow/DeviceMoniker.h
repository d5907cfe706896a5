// A moniker of a device category: text properties, read through a
// property bag, and the function that makes the object it names.
#pragma once

#include "platform/com/StandaloneObject.h"
#include "platform/dshow/Moniker.h"
#include "platform/win/WideText.h"

#include <functional>
#include <utility>
#include <vector>

// Property names with their texts.
using DeviceProperties = std::vector<std::pair<WideString, WideString>>;

class CDeviceMoniker final : public CStandaloneObject<IMoniker> {
public:
    using Binder = std::function<HRESULT(REFIID iid, void** out)>;
    CDeviceMoniker(DeviceProperties properties, Binder bind);

    HRESULT BindToObject(REFIID iid, void** out) override;
    // A bag of the properties for IID_IPropertyBag, else E_NOINTERFACE.
    HRESULT BindToStorage(REFIID iid, void** out) override;

private:
    DeviceProperties m_properties;
    Binder m_bind;
};
