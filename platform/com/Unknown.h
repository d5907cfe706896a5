// The COM object vocabulary: IUnknown, the non-delegating unknown of
// aggregated objects, the class factory, and the COM result codes.
#pragma once

#include "platform/win/WinTypes.h"

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The inner unknown of an object that can be aggregated: its own identity,
// while the IUnknown methods of its interfaces go to the outer object.
// Same table shape as IUnknown, so an object stands as its own outer.
struct INonDelegatingUnknown {
    virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    virtual ULONG NonDelegatingRelease() = 0;

protected:
    ~INonDelegatingUnknown() = default;
};

// The IUnknown face of a non-delegating unknown, each call going to the
// non-delegating method: the owner of an object that stands alone, and what
// an outer object holds of an inner one. (A cast between the two tables
// would call through a type the object does not have.)
class CInnerUnknown final : public IUnknown {
public:
    explicit CInnerUnknown(INonDelegatingUnknown* inner) : m_inner(inner) {}
    CInnerUnknown(const CInnerUnknown&) = delete;
    CInnerUnknown& operator=(const CInnerUnknown&) = delete;
    HRESULT QueryInterface(REFIID iid, void** out) override { return m_inner->NonDelegatingQueryInterface(iid, out); }
    ULONG AddRef() override { return m_inner->NonDelegatingAddRef(); }
    ULONG Release() override { return m_inner->NonDelegatingRelease(); }

private:
    INonDelegatingUnknown* m_inner;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IPersist : IUnknown {
    virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

// Hands out an interface with one reference added.
inline HRESULT GetInterface(IUnknown* unknown, void** out)
{
    if (!out)
        return E_POINTER;
    *out = unknown;
    unknown->AddRef();
    return S_OK;
}

template <class T>
inline void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}
