#include "vrx/discdevice/Devices.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/Thread.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <chrono>
#include <strings.h>

namespace Dravix {

Devices theDevices;

namespace {

// The list lock for a public call: a UI thread keeps its messages flowing
// while the change thread holds the list, so a change never freezes a window.
class PumpingLock {
public:
    explicit PumpingLock(CCriticalSection& cs) : m_cs(cs) {
        if (!ui::IsUiThread()) {
            m_cs.Lock();
            return;
        }
        while (!m_cs.TryLock()) {
            PumpWaitingMessages(nullptr, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~PumpingLock() { m_cs.Unlock(); }
    PumpingLock(const PumpingLock&) = delete;
    PumpingLock& operator=(const PumpingLock&) = delete;

private:
    CCriticalSection& m_cs;
};

}  // namespace

Devices::Devices(CallbackObject* initialReceiver, AbortContext* recordContext)
    : CallbackObject(initialReceiver), m_pRecordContext(recordContext) {
    m_thread = std::thread([this, done = m_threadDone] {
        ChangeThread();
        *done = true;
    });
}

Devices::~Devices() {
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_bStop = true;
    }
    m_queueCond.notify_all();
    // A thread is never killed: wait, and leave it running when it does not end.
    for (int step = 0; step < 5000 / 10 && !*m_threadDone; ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (*m_threadDone) {
        m_thread.join();
    } else {
        theTrace.Trace(1, "Devices::~Devices(): Timeout\n");
        m_thread.detach();
    }
    for (BurnerGrabberEx* g : m_cache) delete g;
}

void Devices::Rescan() {
    while (m_bScanRunning) {
        if (ui::IsUiThread()) PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PumpingLock lock(GetLock());
    m_bScanRunning = true;
    m_bValid = false;
    m_list.clear();
    Dravix_EnumerateDevices(5, 0, &CallbackObject::StaticEventCallback, static_cast<CallbackObject*>(this));
    ++m_nScans;
    m_bScanRunning = false;
    m_bValid = true;
}

void Devices::OnDeviceFound(void* record) {
    const auto* r = static_cast<const DRAVIX_DEVICE_RECORD*>(record);
    if (!r) return;
    DeviceInfo info(DeviceAddress{r->address[0], r->address[1], r->address[2], r->address[3]}, m_pRecordContext);
    if (SUCCEEDED(QueryDeviceInfo(true, true, true, info))) {
        CAutoLock lock(GetLock());
        m_list.push_back(info);
    }
}

bool Devices::GetLastAppended(const DeviceAddress& address, DeviceInfo& out) {
    CAutoLock lock(GetLock());
    if (m_list.empty() || !m_list.back().HasAddress(address)) return false;
    out = m_list.back();
    return true;
}

void Devices::GetDevices(std::vector<DeviceInfo>& out, int filter) {
    out.clear();
    PumpingLock lock(GetLock());
    if (!m_bValid) Rescan();
    for (const DeviceInfo& info : m_list) {
        bool take = filter == AllDrives || (filter == OpticalWriters && info.IsOpticalWriter()) ||
                    (filter == DvdDrives && info.IsDvdDevice()) || (filter == DvdWriters && info.IsDvdWriter());
        if (take) out.push_back(info);
    }
}

HRESULT Devices::FindDevice(const DeviceAddress& address, DeviceInfo& out) {
    PumpingLock lock(GetLock());
    if (m_list.empty()) Rescan();
    for (const DeviceInfo& info : m_list) {
        if (info.HasAddress(address)) {
            out = info;
            return S_OK;
        }
    }
    return E_FAIL;
}

std::string Devices::GetDriveLetter(const DeviceAddress& address) {
    DeviceInfo info;
    return SUCCEEDED(FindDevice(address, info)) ? info.strDriveLetter : "";
}

bool Devices::FindAddressByDrive(const std::string& path, DeviceAddress& out) {
    PumpingLock lock(GetLock());
    for (const DeviceInfo& info : m_list) {
        const std::string& name = info.strDriveLetter;
        if (name.empty() || path.size() < name.size() || strncasecmp(path.c_str(), name.c_str(), name.size()) != 0)
            continue;
        if (path.size() == name.size() || path[name.size()] == '/') {
            out = info.address;
            return true;
        }
    }
    return false;
}

int Devices::GetMediaType(const DeviceAddress& address) {
    PumpingLock lock(GetLock());
    GrabberHolder holder;
    if (!GetGrabber(address, holder, nullptr, nullptr)) return 0;
    return holder->GetMediaType();
}

BurnerGrabberEx* Devices::FindCached(const DeviceAddress& address, bool openOnly) {
    for (BurnerGrabberEx* g : m_cache)
        if ((!openOnly || g->IsOpen()) && g->GetAddress() == address) return g;
    return nullptr;
}

bool Devices::GetGrabber(const DeviceAddress& address, GrabberHolder& holder, CallbackObject* receiver, AbortContext* context) {
    PumpingLock lock(GetLock());
    BurnerGrabberEx* grabber = FindCached(address, true);
    if (!grabber) {
        grabber = new BurnerGrabberEx();
        m_cache.push_back(grabber);
        if (!grabber->Open(address, DRAVIX_OPEN_USE, true)) return false;
    }
    holder.Attach(grabber, receiver, context);
    return true;
}

void Devices::RemoveFromCache(BurnerGrabberEx* grabber) {
    CAutoLock lock(GetLock());
    m_cache.erase(std::remove(m_cache.begin(), m_cache.end(), grabber), m_cache.end());
}

size_t Devices::GetCacheSize() {
    CAutoLock lock(GetLock());
    return m_cache.size();
}

void Devices::Queue(int kind, const std::string& drive) {
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.push_back(ChangeEntry{kind, drive});
    }
    m_queueCond.notify_all();
}

void Devices::WaitForChanges() {
    std::unique_lock<std::mutex> lock(m_queueLock);
    m_queueCond.wait(lock, [this] { return (m_queue.empty() && m_nBusy == 0) || m_bStop; });
}

void Devices::ChangeThread() {
    SetThreadName("Devices::DeviceChangeThread");
    for (;;) {
        std::vector<ChangeEntry> batch;
        {
            std::unique_lock<std::mutex> lock(m_queueLock);
            m_queueCond.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_bStop) return;
            batch.swap(m_queue);
            ++m_nBusy;
        }
        ProcessBatch(batch);
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            --m_nBusy;
        }
        m_queueCond.notify_all();
    }
}

void Devices::Requery(const std::string& drive) {
    for (DeviceInfo& info : m_list) {
        if (info.strDriveLetter != drive) continue;
        QueryDeviceInfo(true, true, true, info);
        if (IsAddressSet(info.address))
            if (BurnerGrabberEx* g = FindCached(info.address, true)) g->Init(info.address);
        return;
    }
}

void Devices::ProcessBatch(const std::vector<ChangeEntry>& batch) {
    CAutoLock lock(GetLock());
    std::vector<BurnerGrabberEx*> locked = m_cache;
    for (BurnerGrabberEx* g : locked) g->Lock();
    bool rescanned = false;
    for (const ChangeEntry& e : batch) {
        if (e.kind == MediaArrival || e.kind == MediaRemoval) {
            Requery(e.drive);
        } else if ((e.kind == DriveArrival || e.kind == DevNodesChanged) && !rescanned) {
            Rescan();
            rescanned = true;
        } else if (e.kind == DriveRemoval) {
            DeviceAddress address;
            if (FindAddressByDrive(e.drive, address))
                if (BurnerGrabberEx* g = FindCached(address, false)) g->MarkClosed();
        }
    }
    for (BurnerGrabberEx* g : locked) g->Unlock();
}

}  // namespace Dravix
