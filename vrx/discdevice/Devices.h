// The program's list of optical drives: one record per drive the library
// enumerates and that answers a query, the cache of shared drive handles, and
// the change thread that re-queries or rescans on device changes.
//
// Lock order: the list lock (the drive list's own) before any grabber's
// lock, and never held while waiting on a grabber: a job holds its drive's
// grabber for its whole length, and the list stays readable meanwhile. The
// change queue's lock is never held with another.
#pragma once

#include "vrx/discdevice/BurnerGrabberEx.h"
#include "vrx/VRXDriveList.h"
#include "vrx/discdevice/DeviceInfo.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Dravix {

class Devices : public CallbackObject,
                public IVRXDriveList,
                public VRX::ProtectedObj,
                public std::enable_shared_from_this<Devices> {
public:
    enum ChangeKind { MediaArrival = 0, MediaRemoval = 1, DriveArrival = 2, DriveRemoval = 3, DevNodesChanged = 4 };
    enum Filter { AllDrives = 0, OpticalWriters = 1, DvdDrives = 2, DvdWriters = 3 };

    // A drive list with its change thread running. The thread keeps the list
    // alive only while it handles a batch, so the list goes with its last
    // owner and a thread that outlives it touches only its own queue.
    static std::shared_ptr<Devices> Create(CallbackObject* initialReceiver = nullptr, AbortContext* recordContext = nullptr);
    ~Devices() override;

    void Rescan();
    void GetDevices(std::vector<DeviceInfo>& out, int filter);
    HRESULT FindDevice(const DeviceAddress& address, DeviceInfo& out);
    std::string GetDriveLetter(const DeviceAddress& address);
    bool FindAddressByDrive(const std::string& path, DeviceAddress& out);
    int GetMediaType(const DeviceAddress& address);
    bool GetGrabber(const DeviceAddress& address, GrabberHolder& holder, CallbackObject* receiver, AbortContext* context);

    void OnDeviceFound(void* record) override;
    // The record a scan appended last, when it has this address.
    bool GetLastAppended(const DeviceAddress& address, DeviceInfo& out);
    void OnMediaArrival(const std::string& drive) override { Queue(MediaArrival, drive); }
    void OnMediaRemoval(const std::string& drive) override { Queue(MediaRemoval, drive); }
    void OnDriveArrival(const std::string& drive) override { Queue(DriveArrival, drive); }
    void OnDriveRemoval(const std::string& drive) override { Queue(DriveRemoval, drive); }
    void OnDevNodesChanged() override { Queue(DevNodesChanged, ""); }
    VRX::Task* CreateSearchTask() override;

    // Counts a holder's release down under the list lock, so GetGrabber never
    // hands out a grabber on its way out; at 0 it leaves the cache and is deleted.
    int ReleaseGrabber(BurnerGrabberEx* grabber);
    size_t GetCacheSize();
    // Waits until the change thread has handled every queued change (tests, shutdown).
    void WaitForChanges();
    // The number of scans so far.
    int GetScanCount() const { return m_nScans; }

private:
    struct ChangeEntry {
        int kind;
        std::string drive;
    };
    // The change queue and the thread's run state, shared by the list and its thread.
    struct ChangeRun {
        std::mutex lock;
        std::condition_variable cond;
        std::vector<ChangeEntry> queue;
        bool stop = false;
        int busy = 0;  // batches taken and not yet handled
        bool done = false;
    };
    Devices(CallbackObject* initialReceiver, AbortContext* recordContext);
    void Queue(int kind, const std::string& drive);
    static void ChangeThread(std::weak_ptr<Devices> list, std::shared_ptr<ChangeRun> run);
    // Handles the batch with every cached grabber held, so no query meets a
    // drive call. False at once, with the list as it was, when a grabber is
    // busy (a job holds it for its whole length: a burn, a grab, an erase).
    bool ProcessBatch(const std::vector<ChangeEntry>& batch);
    void Requery(const std::string& drive);
    BurnerGrabberEx* FindCached(const DeviceAddress& address, bool openOnly);

    std::vector<DeviceInfo> m_list;
    AbortContext* m_pRecordContext;
    std::atomic<bool> m_bScanRunning{false};
    bool m_bValid = false;
    std::atomic<int> m_nScans{0};
    std::vector<BurnerGrabberEx*> m_cache;

    std::shared_ptr<ChangeRun> m_run = std::make_shared<ChangeRun>();
    std::thread m_thread;
};

// The program's drive list, created on first use (the application's start-up).
Devices& theDevices();

}  // namespace Dravix
