/*
 * Keeps the records of the drives and the shared handles to them, and updates both when devices
 * change. A scan clears the list and refills it through the library's device-found events, which
 * reach OnDeviceFound. Change notifications only enter a queue; the change thread takes them out
 * in batches and applies each batch under the list lock. Handles come from GetGrabber and go back
 * through ReleaseGrabber, which work on the cache under that same lock. Public calls nest, as when
 * GetDevices calls Rescan, so the list lock must be one that its owning thread can take again.
 */
#include "vrx/discdevice/Devices.h"

#include "vrx/discdevice/DravixTask.h"

#include "platform/ui/UiDispatcher.h"
#include "platform/win/Thread.h"
#include "vrx/VRXTime.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <chrono>
#include <strings.h>

namespace Dravix {

Devices& theDevices() {
    static const std::shared_ptr<Devices> devices = Devices::Create();
    return *devices;
}

namespace {

// How long a batch that found a drive busy waits before it is tried again.
constexpr std::chrono::milliseconds kBusyDriveRetry{100};

// The list lock for a public call: a UI thread keeps its messages flowing
// while the change thread holds the list, so a change never freezes a window.
class PumpingLock {
public:
    // Message handlers run inside this wait, so a UI caller can be re-entered before it has the
    // lock.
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
    : CallbackObject(initialReceiver), m_pRecordContext(recordContext) {}

std::shared_ptr<Devices> Devices::Create(CallbackObject* initialReceiver, AbortContext* recordContext) {
    std::shared_ptr<Devices> list(new Devices(initialReceiver, recordContext));
    // Started here and not in the constructor, because the thread's weak reference needs the
    // finished shared pointer. The thread gets its own share of m_run, which therefore outlives
    // the list if the thread does.
    list->m_thread = std::thread(&Devices::ChangeThread, std::weak_ptr<Devices>(list), list->m_run);
    return list;
}

Devices::~Devices() {
    {
        std::lock_guard<std::mutex> lock(m_run->lock);
        m_run->stop = true;
    }
    m_run->cond.notify_all();
    // The last owner may be the change thread itself, at the end of a batch.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // A thread cannot join itself. Once detached it sees stop and ends, using only the run
        // state.
        m_thread.detach();
    } else {
        // A thread is never killed: wait, and leave it running when it does not end.
        std::unique_lock<std::mutex> lock(m_run->lock);
        bool ended = m_run->cond.wait_for(lock, std::chrono::milliseconds(5000), [this] { return m_run->done; });
        lock.unlock();
        if (ended) {
            m_thread.join();
        } else {
            theTrace.Trace(1, "Devices::~Devices(): Timeout\n");
            m_thread.detach();
        }
    }
    // Deletes the remaining handles whatever their counts, so every holder must be gone before the
    // list is.
    for (BurnerGrabberEx* g : m_cache) delete g;
}

VRX::Task* Devices::CreateSearchTask() {
    return new TaskFindDevices(*this);
}

// A hook called during a scan must not call this on the same thread, nor GetDevices, which would
// come here while m_bValid is false: the flag clears only after the scan returns, so the wait
// would not end.
void Devices::Rescan() {
    while (m_bScanRunning) {
        if (ui::IsUiThread()) PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    PumpingLock lock(GetLock());
    m_bScanRunning = true;
    m_bValid = false;
    m_list.clear();
    // The cast matters with several base classes: StaticEventCallback turns the void pointer
    // straight back into a CallbackObject, so that base's address must be the one passed.
    Dravix_EnumerateDevices(5, 0, &CallbackObject::StaticEventCallback, static_cast<CallbackObject*>(this));
    ++m_nScans;
    m_bScanRunning = false;
    m_bValid = true;
}

void Devices::OnDeviceFound(void* record) {
    const auto* r = static_cast<const DRAVIX_DEVICE_RECORD*>(record);
    if (!r) return;
    DeviceInfo info(DeviceAddress{r->address[0], r->address[1], r->address[2], r->address[3]}, m_pRecordContext);
    // A drive that cannot be queried is left out of the list.
    if (SUCCEEDED(QueryDeviceInfo(true, true, true, info))) {
        CAutoLock lock(GetLock());
        m_list.push_back(info);
    }
}

// Receivers hear of a drive after OnDeviceFound has run, so the last record is normally the drive
// just announced. The address check catches a drive whose query failed, where the last record
// belongs to an earlier one.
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
    // Tests for an empty list and not m_bValid, so as long as no drive is found each call scans
    // again.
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
        // The name must end where the path ends or at a slash: /dev/sr1 matches /dev/sr1/x but not
        // /dev/sr10.
        if (path.size() == name.size() || path[name.size()] == '/') {
            out = info.address;
            return true;
        }
    }
    return false;
}

// The holder keeps the grabber: the list is not held while it asks the
// drive, which waits for a job running on it.
int Devices::GetMediaType(const DeviceAddress& address) {
    GrabberHolder holder;
    if (!GetGrabber(address, holder, nullptr, nullptr)) return 0;
    return holder->GetMediaType();
}

// The caller holds the list lock. With openOnly false a handle already marked closed is found too.
BurnerGrabberEx* Devices::FindCached(const DeviceAddress& address, bool openOnly) {
    for (BurnerGrabberEx* g : m_cache)
        if ((!openOnly || g->IsOpen()) && g->GetAddress() == address) return g;
    return nullptr;
}

bool Devices::GetGrabber(const DeviceAddress& address, GrabberHolder& holder, CallbackObject* receiver, AbortContext* context) {
    PumpingLock lock(GetLock());
    // A closed handle is passed over, so a new one can stand beside it in the cache until the old
    // one's users let go.
    BurnerGrabberEx* grabber = FindCached(address, true);
    if (!grabber) {
        grabber = new BurnerGrabberEx(this);
        if (!grabber->Open(address, DRAVIX_OPEN_USE, true)) {
            delete grabber;
            return false;
        }
        m_cache.push_back(grabber);
    }
    // Still under the list lock, so the new user is counted before a release elsewhere can bring
    // the count to 0.
    holder.Attach(grabber, receiver, context);
    return true;
}

int Devices::ReleaseGrabber(BurnerGrabberEx* grabber) {
    int left;
    {
        PumpingLock lock(GetLock());
        left = --grabber->m_nRefCount;
        if (left > 0) return left;
        m_cache.erase(std::remove(m_cache.begin(), m_cache.end(), grabber), m_cache.end());
    }
    // Already out of the cache, so no other call can find it and the list need not be held.
    delete grabber;
    return left;
}

size_t Devices::GetCacheSize() {
    CAutoLock lock(GetLock());
    return m_cache.size();
}

void Devices::Queue(int kind, const std::string& drive) {
    {
        std::lock_guard<std::mutex> lock(m_run->lock);
        m_run->queue.push_back(ChangeEntry{kind, drive});
    }
    m_run->cond.notify_all();
}

void Devices::WaitForChanges() {
    std::unique_lock<std::mutex> lock(m_run->lock);
    // An empty queue is not enough: a batch leaves the queue before it is handled, and busy covers
    // that time.
    m_run->cond.wait(lock, [this] { return (m_run->queue.empty() && m_run->busy == 0) || m_run->stop; });
}

// Touches the list only through a share taken for each batch; the rest of
// the time it holds nothing but its run state.
void Devices::ChangeThread(std::weak_ptr<Devices> list, std::shared_ptr<ChangeRun> run) {
    SetThreadName("Devices::DeviceChangeThread");
    for (;;) {
        std::vector<ChangeEntry> batch;
        {
            std::unique_lock<std::mutex> lock(run->lock);
            run->cond.wait(lock, [&] { return run->stop || !run->queue.empty(); });
            if (run->stop) break;
            batch.swap(run->queue);
            ++run->busy;
        }
        bool handled = true;
        // The share may turn out to be the last one, and then the list's destructor runs here. It
        // takes the run lock, so that lock must not be held on this line. A list already gone
        // counts as handled.
        if (std::shared_ptr<Devices> devices = list.lock()) handled = devices->ProcessBatch(batch);
        {
            std::unique_lock<std::mutex> lock(run->lock);
            if (!handled) {
                // Before the changes that came meanwhile, tried again once the drives may be free.
                run->queue.insert(run->queue.begin(), batch.begin(), batch.end());
                run->cond.wait_for(lock, kBusyDriveRetry, [&] { return run->stop; });
            }
            // Lowered only after an unhandled batch is back in the queue, so WaitForChanges cannot
            // take the gap for the end of the work.
            --run->busy;
        }
        run->cond.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(run->lock);
        run->done = true;
    }
    run->cond.notify_all();
}

// The caller holds the list lock. The name must match exactly here, and an open cached handle is
// initialised again after the query.
void Devices::Requery(const std::string& drive) {
    for (DeviceInfo& info : m_list) {
        if (info.strDriveLetter != drive) continue;
        QueryDeviceInfo(true, true, true, info);
        if (IsAddressSet(info.address))
            if (BurnerGrabberEx* g = FindCached(info.address, true)) g->Init(info.address);
        return;
    }
}

bool Devices::ProcessBatch(const std::vector<ChangeEntry>& batch) {
    CAutoLock lock(GetLock());
    std::vector<BurnerGrabberEx*> locked;
    for (BurnerGrabberEx* g : m_cache) {
        // Only tries the lock: waiting here would hold up the list for a whole job. On failure the
        // handles taken so far are given back.
        if (!g->GetLock().TryLock()) {
            for (BurnerGrabberEx* held : locked) held->Unlock();
            return false;
        }
        locked.push_back(g);
    }
    bool rescanned = false;
    for (const ChangeEntry& e : batch) {
        if (e.kind == MediaArrival || e.kind == MediaRemoval) {
            // Several arrivals in one batch share one scan: DriveArrival followed by
            // DevNodesChanged rescans once.
            Requery(e.drive);
        } else if ((e.kind == DriveArrival || e.kind == DevNodesChanged) && !rescanned) {
            Rescan();
            rescanned = true;
        } else if (e.kind == DriveRemoval) {
            DeviceAddress address;
            // A removal only closes the cached handle; the drive's record stays in the list until
            // the next scan.
            if (FindAddressByDrive(e.drive, address))
                if (BurnerGrabberEx* g = FindCached(address, false)) g->MarkClosed();
        }
    }
    for (BurnerGrabberEx* g : locked) g->Unlock();
    return true;
}

}  // namespace Dravix
