#include "platform/com/UnknownObject.h"

CUnknown::CUnknown(IUnknown* outer) : m_owner(outer ? outer : AsUnknown(this)) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown) {
        *out = static_cast<INonDelegatingUnknown*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef()
{
    return ++m_refs;
}

ULONG CUnknown::NonDelegatingRelease()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}
