/*
 * Passes an event first to the object's own hook and then along a chain of receivers.
 * StaticEventCallback turns the user pointer back into an object, DispatchEvent filters the event
 * for that object's hook, and each receiver then runs its own DispatchEvent. The receivers are
 * plain pointers that nothing here deletes, so an attached one must stay alive.
 */
#include "vrx/discdevice/CallbackObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Dravix {

CallbackObject::CallbackObject(CallbackObject* initialReceiver) : m_initialReceiver(initialReceiver) {
    if (m_initialReceiver) AttachReceiver(m_initialReceiver);
}

CallbackObject::~CallbackObject() {
    if (m_initialReceiver) DetachReceiver(m_initialReceiver);
}

HRESULT CallbackObject::AttachReceiver(CallbackObject* receiver) {
    std::lock_guard<std::mutex> lock(m_receiversLock);
    if (std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end()) return E_INVALIDARG;
    m_receivers.push_back(receiver);
    return S_OK;
}

// With no receivers left the answer is S_OK for any pointer; a non-empty list that lacks the
// receiver gives E_INVALIDARG.
HRESULT CallbackObject::DetachReceiver(CallbackObject* receiver) {
    std::lock_guard<std::mutex> lock(m_receiversLock);
    if (m_receivers.empty()) return S_OK;
    auto it = std::find(m_receivers.begin(), m_receivers.end(), receiver);
    if (it == m_receivers.end()) return E_INVALIDARG;
    m_receivers.erase(it);
    return S_OK;
}

void CallbackObject::StaticEventCallback(int event, void* user, void* a, void* b) {
    if (user) static_cast<CallbackObject*>(user)->DispatchEvent(event, a, b);
}

namespace {

// Copies the bytes, so p needs no alignment; a null p reads as zero.
template <typename T>
T At(void* p) {
    T value{};
    if (p) std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

// Compares b / a with the last ratio of the same event: 50 of 200 passes as 0.25, and 100 of 400
// right after it is dropped. The stored start of -1.0 lets a first 0 through. 0 of 0 gives NaN,
// which passes each time.
bool CallbackObject::PassesFilter(int event, void* a, void* b) {
    if (!m_ratioFilter || event < 11 || event > 13) return true;
    double ratio = event == 13 ? double(At<uint32_t>(b)) / double(At<uint32_t>(a))
                               : double(At<int64_t>(b)) / double(At<int64_t>(a));
    double& last = m_lastRatio[event - 11];
    if (!std::isnan(ratio) && ratio == last) return false;
    last = ratio;
    return true;
}

void CallbackObject::CallHook(int event, void* a, void* b) {
    switch (event) {
    case 0: OnEvent0(a); break;
    case 1: OnEvent1(a); break;
    case 2: OnEvent2(a); break;
    case 3: OnTreeEvent(a, b); break;
    case 4: OnEvent4(); break;
    case 5: OnEvent5(At<int64_t>(a), At<int64_t>(b)); break;
    case 6: OnEvent6(At<int32_t>(a)); break;
    case 7: OnEvent7(); break;
    case 8: OnEvent8(); break;
    case 9: OnEvent9(); break;
    case 10: OnDeviceFound(a); break;
    // Progress events carry the total in a and the amount done in b, while the hooks take done
    // first.
    case 11: OnPrepareProgress(At<int64_t>(b), At<int64_t>(a)); break;
    case 12: OnWriteProgress(At<int64_t>(b), At<int64_t>(a)); break;
    case 13: OnBufferProgress(At<uint32_t>(b), At<uint32_t>(a)); break;
    case 14: OnEvent14(); break;
    case 15: OnEvent15(); break;
    case 16: OnEvent16(); break;
    case 17: OnEvent17(); break;
    case 18: OnEvent18(At<int32_t>(a), At<int32_t>(b)); break;
    case 19: OnEvent19(At<int32_t>(a), At<int32_t>(b)); break;
    case 20: OnEvent20(At<int32_t>(a)); break;
    case 21: OnEvent21(); break;
    case 22: OnEvent22(); break;
    case 23: OnEvent23(); break;
    case 24: OnEvent24(); break;
    case 25: OnMarkerEvent(); break;
    case 26: OnEvent26(At<int32_t>(a), At<int32_t>(b)); break;
    case 27: OnEvent27(At<int32_t>(a), b); break;
    case 28: OnEvent28(At<int64_t>(b)); break;
    default: OnOtherEvent(event, a, b); break;
    }
}

void CallbackObject::DispatchEvent(int event, void* a, void* b) {
    // The filter guards only this object's hook; a dropped event still goes on to the receivers.
    if (PassesFilter(event, a, b)) CallHook(event, a, b);
    // Over a copy: a hook may attach or detach receivers, and other threads may.
    std::vector<CallbackObject*> receivers;
    {
        // Released before the calls, because a hook that attaches or detaches takes this
        // non-recursive mutex itself.
        std::lock_guard<std::mutex> lock(m_receiversLock);
        receivers = m_receivers;
    }
    for (CallbackObject* receiver : receivers)
        if (receiver) receiver->DispatchEvent(event, a, b);
}

}  // namespace Dravix
