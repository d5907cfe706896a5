/*
 * Serves std::chrono::steady_clock as a reference clock in 100-ns units.
 */
#include "platform/dshow/SystemClock.h"

#include <chrono>

HRESULT CSystemClock::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IReferenceClock)
        return GetInterface(static_cast<IReferenceClock*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CSystemClock::GetTime(REFERENCE_TIME* time)
{
    if (!time)
        return E_POINTER;
    // Dividing nanoseconds by 100 drops the remainder: 1,234 ns gives 12. The zero point is the
    // steady clock's own, so differences are meaningful, not dates.
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    *time = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return S_OK;
}

HRESULT CSystemClock::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CSystemClock(outer), iid, out);
}
