// The program's layer over the disc-device library: device addresses, the
// error-number texts, the receiver of the library's events with its ratio
// filter and chain, the abort context of a task, and the track list of the
// disc-at-once writers.
#pragma once

#include "platform/discdevice/Dravix.h"
#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace VRX {

// One recursive lock held by the derived object.
class ProtectedObj {
public:
    void Lock() { m_lock.Lock(); }
    void Unlock() { m_lock.Unlock(); }
    CCriticalSection& GetLock() { return m_lock; }

private:
    CCriticalSection m_lock;
};

}  // namespace VRX

namespace Dravix {

struct DeviceAddress {
    BYTE HostAdapter = 0xFF;
    BYTE Path = 0xFF;
    BYTE Target = 0xFF;
    BYTE Lun = 0xFF;
    bool operator==(const DeviceAddress&) const = default;
};

bool IsAddressSet(const DeviceAddress& address);
// Packed form: host adapter in the top byte, logical unit in the lowest.
DeviceAddress UnpackAddress(DWORD packed);
DWORD PackAddress(const DeviceAddress& address);

// "NAME: text" for a listed error number, else "N: <unknown EN>".
std::string ErrorNumberText(int en);

// KB/s of single speed: 1385 for DVD media, 176.4 for CD media.
double GetSpeedFactor(int mediaType);

class BurnerGrabber;
class FileTree;

class AbortContext {
public:
    bool EnterGrabber(BurnerGrabber* grabber);
    bool EnterTree(FileTree* tree);
    void Leave();
    HRESULT Abort();
    bool IsCancelled() const { return m_cancel; }
    BurnerGrabber* GetActiveGrabber() const { return m_grabber; }
    FileTree* GetActiveTree() const { return m_tree; }

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<BurnerGrabber*> m_grabber{nullptr};
    std::atomic<FileTree*> m_tree{nullptr};
    CCriticalSection m_lock;
};

// Registers a caller in an abort context for the length of a scope, when
// the context has nothing active.
class AbortScope {
public:
    AbortScope(AbortContext* context, BurnerGrabber* grabber)
        : m_context(context), m_entered(context && context->EnterGrabber(grabber)) {}
    AbortScope(AbortContext* context, FileTree* tree)
        : m_context(context), m_entered(context && context->EnterTree(tree)) {}
    ~AbortScope() { if (m_entered) m_context->Leave(); }
    AbortScope(const AbortScope&) = delete;
    AbortScope& operator=(const AbortScope&) = delete;

private:
    AbortContext* m_context;
    bool m_entered;
};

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
    std::vector<CallbackObject*> m_receivers;
};

// The track list of the disc-at-once writers, laid out as the library reads it.
class TrackList {
public:
    TrackList() : m_bytes(DRAVIX_TRACKLIST_SIZE, 0) {}
    // Index of the new entry, -1 when the list holds 100 tracks.
    int AddTrack(const std::string& path, bool first, bool second);
    int GetCount() const;
    const void* GetData() const { return m_bytes.data(); }
    void Clear() { m_bytes.assign(DRAVIX_TRACKLIST_SIZE, 0); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace Dravix
