#include "platform/com/UnknownObject.h"

CUnknown::CUnknown(IUnknown* outer) : m_owner(outer ? outer : AsUnknown(this)) {}

HRESULT QueryInnerUnknown(INonDelegatingUnknown* inner, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown) {
        *out = inner;
        inner->NonDelegatingAddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return QueryInnerUnknown(this, iid, out);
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
