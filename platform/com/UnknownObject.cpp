/*
 * Identity and reference counting for objects that may be aggregated. With no outer object the
 * owner is the object's own inner face, so delegated calls end in the non-delegating methods here.
 */
#include "platform/com/UnknownObject.h"

CUnknown::CUnknown(IUnknown* outer) : m_owner(outer ? outer : &m_inner) {}

HRESULT QueryInnerUnknown(CInnerUnknown& inner, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown) {
        *out = static_cast<IUnknown*>(&inner);
        inner.AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return QueryInnerUnknown(m_inner, iid, out);
}

ULONG CUnknown::NonDelegatingAddRef()
{
    return ++m_refs;
}

ULONG CUnknown::NonDelegatingRelease()
{
    // Kept in a local because the object may be gone before the return.
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}
