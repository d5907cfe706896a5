#include "vrx/discdevice/DravixWrap.h"

#include "vrx/discdevice/BurnerGrabber.h"
#include "vrx/discdevice/FileTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Dravix {

bool IsAddressSet(const DeviceAddress& address) {
    return !(address == DeviceAddress{});
}

DeviceAddress UnpackAddress(DWORD packed) {
    return DeviceAddress{BYTE(packed >> 24), BYTE(packed >> 16), BYTE(packed >> 8), BYTE(packed)};
}

DWORD PackAddress(const DeviceAddress& a) {
    return DWORD(a.HostAdapter) << 24 | DWORD(a.Path) << 16 | DWORD(a.Target) << 8 | DWORD(a.Lun);
}

std::string ErrorNumberText(int en) {
    const char* name = Dravix_ErrorName(en);
    if (!name) return std::to_string(en) + ": <unknown EN>";
    return std::string(name) + ": " + Dravix_ErrorText(en);
}

double GetSpeedFactor(int mediaType) {
    switch (mediaType) {
    case 4: case 5: case 6: case 7: case 8: case 9: case 13: case 14: case 20: case 21:
        return 1385.0;
    default:
        return 176.4;
    }
}

bool AbortContext::EnterGrabber(BurnerGrabber* grabber) {
    CAutoLock lock(m_lock);
    if (m_grabber || m_tree) return false;
    m_grabber = grabber;
    return true;
}

bool AbortContext::EnterTree(FileTree* tree) {
    CAutoLock lock(m_lock);
    if (m_grabber || m_tree) return false;
    m_tree = tree;
    return true;
}

void AbortContext::Leave() {
    CAutoLock lock(m_lock);
    m_grabber = nullptr;
    m_tree = nullptr;
}

HRESULT AbortContext::Abort() {
    m_cancel = true;
    CAutoLock lock(m_lock);
    if (BurnerGrabber* g = m_grabber) return g->Abort() ? S_OK : E_FAIL;
    if (FileTree* t = m_tree) return t->Abort() ? S_OK : E_FAIL;
    return S_FALSE;
}

CallbackObject::CallbackObject(CallbackObject* initialReceiver) : m_initialReceiver(initialReceiver) {
    if (m_initialReceiver) AttachReceiver(m_initialReceiver);
}

CallbackObject::~CallbackObject() {
    if (m_initialReceiver) DetachReceiver(m_initialReceiver);
}

HRESULT CallbackObject::AttachReceiver(CallbackObject* receiver) {
    if (std::find(m_receivers.begin(), m_receivers.end(), receiver) != m_receivers.end()) return E_INVALIDARG;
    m_receivers.push_back(receiver);
    return S_OK;
}

HRESULT CallbackObject::DetachReceiver(CallbackObject* receiver) {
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

template <typename T>
T At(void* p) {
    T value{};
    if (p) std::memcpy(&value, p, sizeof value);
    return value;
}

}  // namespace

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
    if (PassesFilter(event, a, b)) CallHook(event, a, b);
    for (CallbackObject* receiver : m_receivers)
        if (receiver) receiver->DispatchEvent(event, a, b);
}

int TrackList::AddTrack(const std::string& path, bool first, bool second) {
    int count = GetCount();
    if (count >= int(DRAVIX_TRACKLIST_MAX)) return -1;
    uint8_t* entry = &m_bytes[4 + DRAVIX_TRACKLIST_ENTRY * size_t(count)];
    char* dest = reinterpret_cast<char*>(entry + DRAVIX_TRACKLIST_PATH);
    std::memset(dest, 0, 260);
    std::memcpy(dest, path.data(), std::min<size_t>(path.size(), 259));
    entry[DRAVIX_TRACKLIST_FLAG1] = first ? 1 : 0;
    entry[DRAVIX_TRACKLIST_FLAG2] = second ? 1 : 0;
    uint32_t n = uint32_t(count + 1);
    std::memcpy(m_bytes.data(), &n, 4);
    return count;
}

int TrackList::GetCount() const {
    uint32_t n;
    std::memcpy(&n, m_bytes.data(), 4);
    return int(n);
}

}  // namespace Dravix
