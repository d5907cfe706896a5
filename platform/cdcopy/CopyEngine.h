// The CD copy engine, a module loaded at run time ("mxparser.so" in the
// program folder): it reads an audio CD into an image (".xmd", 2352-byte
// audio sectors) with its table of contents (".xmf", see docs/cd-copy.md),
// writes such an image to a writer, and shows its own operate window.
// Callers resolve the fourteen functions below by name.
#pragma once

#include <cstdint>
#include <string>

// One drive as the engine knows it.
class CopyDevice {
public:
    virtual ~CopyDevice() = default;
    // Erases a rewritable disc; quick and wait are 1 from the copy form.
    // 0 when the disc is blank; otherwise eraseError says why it is not.
    virtual int EraseDisc(int quick, int wait) = 0;

    uint8_t address[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // host adapter, path, target, logical unit
    uint8_t capsRead = 0;    // bits: 0 CD-R, 1 CD-RW, 3 DVD-ROM, 4 DVD-R, 5 DVD-RAM
    uint8_t capsWrite = 0;   // bits: 0 CD-R, 1 CD-RW, 4 DVD-R, 5 DVD-RAM
    uint8_t capsCd = 0;      // bits: 0 CD-R read, 1 CD-RW read, 2 CD-R write, 3 CD-RW write
    uint8_t capsDvd = 0;     // bits: 0 DVD-ROM, 1-2 DVD-R, 3 DVD-RAM read; 4-5 DVD-R, 6 DVD+R, 7 DVD-RAM write
    std::string eraseError;  // the writer's reason the last erase failed, empty after one that worked
};

// The engine's device list.
struct CopyDeviceList {
    CopyDevice* const* devices = nullptr;
    uint32_t count = 0;
};

struct CopyDeviceManager {
    CopyDeviceList list;
};

// What one engine procedure does: read the source into the image (mode 0)
// or write the image to the target (mode 1). The constant fields keep the
// values the copy form always passes.
struct CopyOperation {
    uint8_t flags[10] = {1, 0, 0, 0, 1, 1, 0, 1, 1, 0};
    uint32_t reserved[5] = {};
    uint8_t mode = 0;
    uint8_t flag37 = 1;
    CopyDevice* source = nullptr;
    CopyDevice* target = nullptr;
    uint16_t reserved48 = 0;
    uint16_t writeSpeed = 0xFFFF;        // KB/s, 0xFFFF the maximum
    const char* imagePath = nullptr;     // the ".xmd" file
    uint32_t mask56 = 0x00FFFFFF;
    uint32_t masks60[4] = {0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF};
    uint32_t value76 = 5;
};

// One track of an image, as GetImageInfoList gives it.
struct CopyImageTrack {
    uint32_t number;
    uint32_t index0;   // sectors from the image's start
    uint32_t index1;
    uint32_t sectors;  // from index 1 to the next track's index 0 (or the end)
};

extern "C" {
using CopySetResource = void (*)(void* resourceModule);
using CopyInitDeviceManager = CopyDeviceManager* (*)();
using CopyRescanDevices = void (*)();
using CopyGetDeviceName = int (*)(CopyDevice* device, int a, int b, char* name255);
using CopyInitOperateDialog = int (*)(const CopyOperation* operation);
using CopyProcedure = int (*)();          // DumpingProcedure, RecordingProcedure
using CopyWindowCall = void (*)();        // ToggleCancelClose, BringToTop, DeleteOperateDialog, DeleteDeviceManager
using CopyGetFailedCount = int (*)();
using CopySupportedWritingMode = int (*)(CopyDevice* device);
using CopyGetImageInfoList = int (*)(const char* imagePath, CopyImageTrack* tracks, int capacity);
}

// The module's file name and its functions, in the order they are resolved.
constexpr const char* kCopyEngineFile = "mxparser.so";
constexpr const char* kCopyEngineFunctions[14] = {
    "SetResource", "InitDeviceManager", "RescanDevices", "GetDeviceName", "InitOperateDialog",
    "DumpingProcedure", "RecordingProcedure", "ToggleCancelClose", "BringToTop", "GetFailedCount",
    "DeleteOperateDialog", "DeleteDeviceManager", "SupportedWritingMode", "GetImageInfoList",
};
