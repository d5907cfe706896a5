// A small object of one interface that stands alone (never aggregated):
// it answers IUnknown and that interface, and goes with its last reference.
// It starts with one reference, the creator's.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>

template <class Interface>
class CStandaloneObject : public Interface {
public:
    explicit CStandaloneObject(REFIID iid) : m_iid(iid) {}
    virtual ~CStandaloneObject() = default;
    CStandaloneObject(const CStandaloneObject&) = delete;
    CStandaloneObject& operator=(const CStandaloneObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == m_iid)
            return GetInterface(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

private:
    IID m_iid;
    std::atomic<ULONG> m_refs{1};
};
