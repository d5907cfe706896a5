// Base of every media-library object: a COM-style object under an outer
// (controlling) object, with a name and a reference count that never ends
// the object's life; its owner destroys it explicitly.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>

class CDSLibBaseObject : public INonDelegatingUnknown {
public:
    // outer: the controlling object, or null for the object itself; name: or null for "????".
    CDSLibBaseObject(IUnknown* outer, const char* name);
    virtual ~CDSLibBaseObject() = default;
    CDSLibBaseObject(const CDSLibBaseObject&) = delete;
    CDSLibBaseObject& operator=(const CDSLibBaseObject&) = delete;

    // IID_IUnknown only; derived classes answer their own ids first.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    // Both raise the count and return it (at least 1); Release returns 0
    // only when the count wrapped round.
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

    IUnknown* GetOwner() const { return m_outer; }
    const char* GetName() const { return m_name; }
    ULONG GetRefCount() const { return m_refs.load(); }

private:
    // The new count after adding one; 0 when it wrapped round (then 1 is kept).
    ULONG Raise();

    CInnerUnknown m_inner{this};
    IUnknown* m_outer;
    char m_name[128];
    std::atomic<ULONG> m_refs{0};
};
