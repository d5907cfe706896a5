// Monikers of the system device enumerator's categories, as far as their
// users need them: a moniker names one device or codec, gives its text
// properties ("FriendlyName", "Description") through a property bag and
// makes the object it names.
#pragma once

#include "platform/com/Dispatch.h"

// {0000000F-0000-0000-C000-000000000046}
constexpr IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000102-0000-0000-C000-000000000046}
constexpr IID IID_IEnumMoniker = {0x00000102, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {55272A00-42CB-11CE-8135-00AA004BB851}
constexpr IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

struct IPropertyBag : IUnknown {
    // The text property as a VT_BSTR that the caller frees; E_INVALIDARG
    // for a name the bag does not hold.
    virtual HRESULT Read(const WCHAR* name, VARIANT* value) = 0;
};

struct IMoniker : IUnknown {
    // The object the moniker names (a filter answers IID_IBaseFilter).
    virtual HRESULT BindToObject(REFIID iid, void** out) = 0;
    // Its properties: IID_IPropertyBag.
    virtual HRESULT BindToStorage(REFIID iid, void** out) = 0;
};

struct IEnumMoniker : IUnknown {
    virtual HRESULT Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMoniker** clone) = 0;
};
