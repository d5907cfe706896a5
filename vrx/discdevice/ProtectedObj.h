// A recursive lock held by the object that derives from it.
#pragma once

#include "platform/win/Sync.h"

namespace VRX {

class ProtectedObj {
public:
    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }
    CCriticalSection& GetLock() { return m_lock; }

private:
    CCriticalSection m_lock;
};

}  // namespace VRX
