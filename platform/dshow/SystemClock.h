// The system reference clock: a monotonic count of 100-ns units.
#pragma once

#include "platform/com/UnknownObject.h"
#include "platform/dshow/DShowInterfaces.h"

class CSystemClock : public CUnknown, public IReferenceClock {
public:
    CSystemClock(IUnknown* outer = nullptr) : CUnknown(outer) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT GetTime(REFERENCE_TIME* time) override;

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);
};
