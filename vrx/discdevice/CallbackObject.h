// The receiver of the disc-device library's events: one hook per event,
// a filter that drops progress events whose ratio did not change, and a
// chain of further receivers that get every event after the object itself.
#pragma once

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace Dravix {

class CallbackObject {
public:
    explicit CallbackObject(CallbackObject* initialReceiver = nullptr);
    virtual ~CallbackObject();
    CallbackObject(const CallbackObject&) = delete;
    CallbackObject& operator=(const CallbackObject&) = delete;

    virtual void OnEvent0(void*) {}
    virtual void OnEvent1(void*) {}
    virtual void OnEvent2(void*) {}
    virtual void OnTreeEvent(void*, void*) {}                 // 3
    virtual void OnEvent4() {}
    virtual void OnEvent5(int64_t, int64_t) {}
    virtual void OnEvent6(int32_t) {}
    virtual void OnEvent7() {}
    virtual void OnEvent8() {}
    virtual void OnEvent9() {}
    virtual void OnDeviceFound(void* /*record*/) {}            // 10
    virtual void OnPrepareProgress(int64_t /*done*/, int64_t /*total*/) {}  // 11
    virtual void OnWriteProgress(int64_t /*done*/, int64_t /*total*/) {}    // 12
    virtual void OnBufferProgress(uint32_t /*done*/, uint32_t /*total*/) {} // 13
    virtual void OnEvent14() {}
    virtual void OnEvent15() {}
    virtual void OnEvent16() {}
    virtual void OnEvent17() {}
    virtual void OnEvent18(int32_t, int32_t) {}
    virtual void OnEvent19(int32_t, int32_t) {}
    virtual void OnEvent20(int32_t) {}
    virtual void OnEvent21() {}
    virtual void OnEvent22() {}
    virtual void OnEvent23() {}
    virtual void OnEvent24() {}
    virtual void OnMarkerEvent() {}                            // 25
    virtual void OnEvent26(int32_t, int32_t) {}
    virtual void OnEvent27(int32_t, void*) {}
    virtual void OnEvent28(int64_t) {}
    virtual void OnOtherEvent(int /*event*/, void*, void*) {}

    HRESULT AttachReceiver(CallbackObject* receiver);
    HRESULT DetachReceiver(CallbackObject* receiver);
    void DispatchEvent(int event, void* a, void* b);
    static void StaticEventCallback(int event, void* user, void* a, void* b);

    void SetRatioFilter(bool on) { m_ratioFilter = on; }

private:
    void CallHook(int event, void* a, void* b);
    bool PassesFilter(int event, void* a, void* b);

    bool m_ratioFilter = true;
    double m_lastRatio[3] = {-1.0, -1.0, -1.0};
    CallbackObject* m_initialReceiver;
    std::mutex m_receiversLock;
    std::vector<CallbackObject*> m_receivers;  // under m_receiversLock
};

}  // namespace Dravix
