// Base of the runtime's own COM objects: ordinary reference counting (the
// object deletes itself when its count reaches zero) and aggregation under
// an outer object.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>

// The IUnknown answer of a non-delegating unknown: its IUnknown face, with
// a reference.
HRESULT QueryInnerUnknown(CInnerUnknown& inner, REFIID iid, void** out);

class CUnknown : public INonDelegatingUnknown {
public:
    // outer: the controlling object, or null to stand alone.
    explicit CUnknown(IUnknown* outer = nullptr);
    virtual ~CUnknown() = default;
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    IUnknown* GetOwner() const { return m_owner; }

private:
    CInnerUnknown m_inner{this};
    IUnknown* m_owner;
    std::atomic<ULONG> m_refs{0};
};

// The IUnknown methods of an interface implemented by a CUnknown: they go
// to the owner (the object itself, or its outer object).
#define DECLARE_IUNKNOWN                                                                        \
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); } \
    ULONG AddRef() override { return GetOwner()->AddRef(); }                                    \
    ULONG Release() override { return GetOwner()->Release(); }

// Hands out a new object of a CUnknown class through one of its interfaces
// (the object goes when that fails).
template <class T>
HRESULT CreateInstanceOf(T* object, REFIID iid, void** out)
{
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(iid, out);
    object->NonDelegatingRelease();
    return hr;
}
