// What every filter module shares: its class factory, its count of live
// objects and its answer to DllCanUnloadNow. A module defines the two hooks
// below and creates its objects as CModuleObject<T>.
#pragma once

#include "platform/com/Unknown.h"

#include <atomic>

namespace module {

// Defined by each module: makes the object of the class id, or answers
// CLASS_E_CLASSNOTAVAILABLE.
HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out);
// Defined by each module: whether it may go once nothing of it is alive.
bool MayUnload();

std::atomic<long>& LiveObjects();

// An object of the module, counted while it lives.
template <class T>
class CModuleObject final : public T {
public:
    template <class... Args>
    explicit CModuleObject(Args&&... args) : T(static_cast<Args&&>(args)...)
    {
        ++LiveObjects();
    }
    ~CModuleObject() override { --LiveObjects(); }
};

} // namespace module
