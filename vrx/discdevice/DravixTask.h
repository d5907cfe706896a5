// Tasks whose disc-library calls report to them, the task manager that hears
// the library events of its tasks, and the start-up drive discovery task.
#pragma once

#include "vrx/VRXTaskManager.h"
#include "vrx/discdevice/DravixWrap.h"

namespace Dravix {

class Devices;

class DravixTask : public VRX::Task, public CallbackObject {
public:
    DravixTask() : CallbackObject(nullptr) {}

    // Aborts the library call running for this task.
    int Cancel() override { return int(m_abortContext.Abort()); }
    AbortContext& GetAbortContext() { return m_abortContext; }

    // The grabber in a library call for the manager's current task, or null.
    static BurnerGrabber* GetActiveGrabber(VRX::TaskManager& manager);

private:
    AbortContext m_abortContext;
};

class DravixTaskManager : public VRX::TaskManager, public CallbackObject {
public:
    DravixTaskManager(HWND owner, const std::string& name) : VRX::TaskManager(owner, name, 2), CallbackObject(nullptr) {}

    HRESULT AddTask(VRX::Task* task, int weight, const std::string& name, const std::string& description) override;
};

class TaskFindDevices : public DravixTask {
public:
    explicit TaskFindDevices(Devices& devices) : m_devices(devices) {}

    HRESULT Run() override;
    void OnDeviceFound(void* record) override;

private:
    Devices& m_devices;
};

}  // namespace Dravix
