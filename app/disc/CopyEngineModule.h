// The copy engine loaded at run time: the module in the program folder and
// its fourteen functions, every one resolved by name before any is used.
#pragma once

#include "platform/cdcopy/CopyEngine.h"

#include <string>

class CopyEngineModule {
public:
    struct Functions {
        CopySetResource SetResource;
        CopyInitDeviceManager InitDeviceManager;
        CopyRescanDevices RescanDevices;
        CopyGetDeviceName GetDeviceName;
        CopyInitOperateDialog InitOperateDialog;
        CopyProcedure DumpingProcedure;
        CopyProcedure RecordingProcedure;
        CopyWindowCall ToggleCancelClose;
        CopyWindowCall BringToTop;
        CopyGetFailedCount GetFailedCount;
        CopyWindowCall DeleteOperateDialog;
        CopyWindowCall DeleteDeviceManager;
        CopySupportedWritingMode SupportedWritingMode;
        CopyGetImageInfoList GetImageInfoList;
    };

    CopyEngineModule() = default;
    ~CopyEngineModule() { Unload(); }
    CopyEngineModule(const CopyEngineModule&) = delete;
    CopyEngineModule& operator=(const CopyEngineModule&) = delete;

    // The module of the program folder.
    static std::string DefaultPath();
    // Loads the module and resolves its functions; false, traced, when it does
    // not load or lacks one (it is then unloaded again).
    bool Load(const std::string& path);
    // Deletes the engine's window and device manager, then unloads it.
    void Unload();
    bool IsLoaded() const { return m_module != nullptr; }
    const Functions& Call() const { return m_functions; }

private:
    void* m_module = nullptr;
    Functions m_functions{};
};
