// The copy engine's exported functions over one engine state: the device
// manager, the operation of the next procedure, the operate window and the
// failure count of the last procedure.
#include "platform/cdcopy/CdImageReader.h"
#include "platform/cdcopy/CdImageWriter.h"
#include "platform/cdcopy/CopyEngine.h"
#include "platform/cdcopy/EngineDevice.h"
#include "platform/cdcopy/OperateWindow.h"
#include "platform/discdevice/Dravix.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Hands the disc drives to a calling program and runs disc reads and writes for it.
// InitDeviceManager publishes a list of device pointers, InitOperateDialog checks an operation
// against that list and keeps a copy, and DumpingProcedure or RecordingProcedure then carries it
// out through RunProcedure, which leaves the outcome for GetFailedCount. The functions share one
// Engine and take no lock, so calls must not overlap on different threads.
#define COPY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The devices vector owns the drives; pointers holds the same drives in the same order as the
// plain array that manager.list exposes. The two have to change together.
struct Engine {
    std::vector<std::unique_ptr<EngineDevice>> devices;
    std::vector<CopyDevice*> pointers;
    CopyDeviceManager manager;
    bool managerAlive = false;
    CopyOperation operation;
    std::string imagePath;
    bool prepared = false;
    std::unique_ptr<OperateWindow> window;
    int failed = 0;
    void* resources = nullptr;
};

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

// Compares addresses only, so a stale or foreign pointer is not dereferenced; null gives null too.
// The cast holds because RescanDevices puts only EngineDevice objects in the list.
EngineDevice* Known(CopyDevice* device) {
    Engine& e = TheEngine();
    return std::find(e.pointers.begin(), e.pointers.end(), device) != e.pointers.end() ? static_cast<EngineDevice*>(device)
                                                                                       : nullptr;
}

// Created on first use, so a call after DeleteOperateDialog simply builds a new window.
OperateWindow& Window() {
    Engine& e = TheEngine();
    if (!e.window) e.window = std::make_unique<OperateWindow>();
    return *e.window;
}

// Runs one procedure of the prepared operation; the failure count follows it.
int RunProcedure(int mode, const std::string& title, const OperateWindow::Procedure& procedure) {
    Engine& e = TheEngine();
    // The checks short-circuit: a procedure of the wrong mode, or one without an image path, fails
    // before any window is touched.
    bool ok = e.prepared && e.operation.mode == mode && !e.imagePath.empty() && Window().Run(title, procedure);
    e.failed = ok ? 0 : 1;
    return e.failed;
}

std::string DeviceNameOf(const CopyDevice& device) {
    uint32_t size = 0;
    const uint8_t* a = device.address;
    // Asks twice: the call without a buffer must fail with EN_PATH_TOO_LONG and report the size
    // needed, and the second call fills a buffer of that size.
    if (Dravix_GetDeviceNameEx(a[0], a[1], a[2], a[3], nullptr, &size) != EN_PATH_TOO_LONG) return "";
    std::vector<char> name(size);
    return Dravix_GetDeviceNameEx(a[0], a[1], a[2], a[3], name.data(), &size) == EN_SUCCESS ? name.data() : "";
}

}  // namespace

COPY_EXPORT void SetResource(void* resourceModule) { TheEngine().resources = resourceModule; }

COPY_EXPORT void RescanDevices() {
    Engine& e = TheEngine();
    e.devices = EngineDevice::Scan();
    e.pointers.clear();
    for (auto& d : e.devices) e.pointers.push_back(d.get());
    // Taken only after the last push_back, because a growing vector moves its storage and would
    // leave the list pointing at the old array.
    e.manager.list.devices = e.pointers.data();
    e.manager.list.count = uint32_t(e.pointers.size());
}

COPY_EXPORT CopyDeviceManager* InitDeviceManager() {
    Engine& e = TheEngine();
    // Further calls return the same manager without a scan, so device pointers already handed out
    // stay valid.
    if (!e.managerAlive) RescanDevices();
    e.managerAlive = true;
    return &e.manager;
}

COPY_EXPORT void DeleteDeviceManager() {
    Engine& e = TheEngine();
    e.prepared = false;
    e.devices.clear();
    e.pointers.clear();
    e.manager = CopyDeviceManager{};
    e.managerAlive = false;
}

COPY_EXPORT int GetDeviceName(CopyDevice* device, int, int, char* name255) {
    EngineDevice* d = Known(device);
    if (!d || !name255) return 0;
    std::string name = d->DisplayName();
    // At most 254 bytes are copied, which leaves the last of the caller's 255 for the terminating
    // zero.
    size_t n = std::min<size_t>(name.size(), 254);
    std::memcpy(name255, name.data(), n);
    name255[n] = 0;
    return 1;
}

COPY_EXPORT int InitOperateDialog(const CopyOperation* operation) {
    Engine& e = TheEngine();
    // A null source or target is accepted here; the procedure that needs the drive refuses it
    // later.
    e.prepared = operation && (!operation->source || Known(operation->source)) && (!operation->target || Known(operation->target));
    if (!e.prepared) return 0;
    e.operation = *operation;
    e.imagePath = operation->imagePath ? operation->imagePath : "";
    e.operation.imagePath = nullptr;  // the caller frees its copy after the call
    Window();
    return 1;
}

COPY_EXPORT int DumpingProcedure() {
    Engine& e = TheEngine();
    CopyDevice* source = e.operation.source;
    if (!source) return e.failed = 1;
    std::string drive = DeviceNameOf(*source), image = e.imagePath;
    return RunProcedure(0, "Leyendo " + drive, [drive, image](OperateWindow::Job& job, std::string& error) {
        auto progress = [&job](uint32_t done, uint32_t total) { job.percent = 100.0 * done / total; };
        return CdImageReader::Read(drive, image, progress, job.cancel, error);
    });
}

COPY_EXPORT int RecordingProcedure() {
    Engine& e = TheEngine();
    CopyDevice* target = e.operation.target;
    if (!target) return e.failed = 1;
    std::string image = e.imagePath;
    uint8_t address[4];
    std::memcpy(address, target->address, 4);
    return RunProcedure(1, "Grabando " + DeviceNameOf(*target), [image, address](OperateWindow::Job& job, std::string& error) {
        // A total of zero or less leaves the percentage as it was instead of dividing by it; 150
        // of 600 gives 25.
        auto progress = [&job](int64_t done, int64_t total) { if (total > 0) job.percent = 100.0 * double(done) / double(total); };
        return CdImageWriter::Write(image, address, progress, job.cancel, error);
    });
}

COPY_EXPORT void ToggleCancelClose() { Window().ToggleCancelClose(); }
COPY_EXPORT void BringToTop() { Window().BringToTop(); }
COPY_EXPORT int GetFailedCount() { return TheEngine().failed; }
COPY_EXPORT void DeleteOperateDialog() { TheEngine().window.reset(); }

COPY_EXPORT int SupportedWritingMode(CopyDevice* device) {
    EngineDevice* d = Known(device);
    return d ? d->WriteModes() : 0;
}

COPY_EXPORT int GetImageInfoList(const char* imagePath, CopyImageTrack* tracks, int capacity) {
    XmfToc toc;
    std::string error;
    if (!imagePath || !XmfFile::Read(XmfFile::CompanionOf(imagePath), toc, error)) return -1;
    // The result is the full track count even when fewer fit: with 12 tracks and a capacity of 10,
    // 10 are copied and 12 returned. A negative capacity copies none.
    int n = std::min(int(toc.tracks.size()), std::max(capacity, 0));
    if (tracks) std::copy_n(toc.tracks.begin(), n, tracks);
    return int(toc.tracks.size());
}
