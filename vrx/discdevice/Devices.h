// The program's list of optical drives: one record per drive the library
// enumerates and that answers a query, the cache of shared drive handles, and
// the change thread that re-queries or rescans on device changes.
#pragma once

#include "vrx/discdevice/BurnerGrabberEx.h"
#include "vrx/discdevice/DeviceChangeObserver.h"
#include "vrx/discdevice/DeviceInfo.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Dravix {

class Devices : public CallbackObject, public DeviceChangeObserver, public VRX::ProtectedObj {
public:
    enum ChangeKind { MediaArrival = 0, MediaRemoval = 1, DriveArrival = 2, DriveRemoval = 3, DevNodesChanged = 4 };
    enum Filter { AllDrives = 0, OpticalWriters = 1, DvdDrives = 2, DvdWriters = 3 };

    explicit Devices(CallbackObject* initialReceiver = nullptr, AbortContext* recordContext = nullptr);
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

    // The cache of shared handles (BurnerGrabberEx::Release).
    void RemoveFromCache(BurnerGrabberEx* grabber);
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
    void Queue(int kind, const std::string& drive);
    void ChangeThread();
    void ProcessBatch(const std::vector<ChangeEntry>& batch);
    void Requery(const std::string& drive);
    BurnerGrabberEx* FindCached(const DeviceAddress& address, bool openOnly);

    std::vector<DeviceInfo> m_list;
    AbortContext* m_pRecordContext;
    std::atomic<bool> m_bScanRunning{false};
    bool m_bValid = false;
    std::atomic<int> m_nScans{0};
    std::vector<BurnerGrabberEx*> m_cache;

    std::mutex m_queueLock;
    std::condition_variable m_queueCond;
    std::vector<ChangeEntry> m_queue;
    bool m_bStop = false;
    int m_nBusy = 0;  // batches taken and not yet handled
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_threadDone = std::make_shared<std::atomic<bool>>(false);
};

extern Devices theDevices;

}  // namespace Dravix
