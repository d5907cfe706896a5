// A stand-alone object of one dual interface without names or type
// information: callers use the interface's table directly, so the
// dispatch face answers nothing.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/StandaloneObject.h"

// The dispatch face of an interface without names or type information,
// over the interface (or a base that derives from it).
template <class Base>
class CEmptyDispatch : public Base {
public:
    using Base::Base;
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, void** typeInfo) override
    {
        if (typeInfo)
            *typeInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, WCHAR**, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, void*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
};

template <class Interface>
class CDispatchObject : public CEmptyDispatch<CStandaloneObject<Interface>> {
public:
    explicit CDispatchObject(REFIID iid) : CEmptyDispatch<CStandaloneObject<Interface>>(iid) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IDispatch)
            return GetInterface(static_cast<Interface*>(this), out);
        return CStandaloneObject<Interface>::QueryInterface(iid, out);
    }
};

// Makes an object of the class for the class registry.
template <class Object>
HRESULT CreateDispatchObject(IUnknown* outer, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* object = new Object();
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}
