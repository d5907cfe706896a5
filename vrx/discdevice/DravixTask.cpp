/*
 * Links disc tasks with the library's events and with the abort handling around their calls.
 * AddTask makes the manager a receiver of the task's events before adding it, and afterwards hands
 * the task's run control to its abort context. TaskFindDevices receives events only during its
 * rescan.
 */
#include "vrx/discdevice/DravixTask.h"

#include "vrx/VRXTrace.h"
#include "vrx/discdevice/Devices.h"

namespace Dravix {

BurnerGrabber* DravixTask::GetActiveGrabber(VRX::TaskManager& manager) {
    auto* task = dynamic_cast<DravixTask*>(manager.GetCurrentTask());
    // Null when no task is current or when the current one is no DravixTask.
    return task ? task->m_abortContext.GetActiveGrabber() : nullptr;
}

HRESULT DravixTaskManager::AddTask(VRX::Task* task, int weight, const std::string& name, const std::string& description) {
    auto* dravixTask = dynamic_cast<DravixTask*>(task);
    if (dravixTask) {
        HRESULT hr = dravixTask->AttachReceiver(this);
        if (FAILED(hr)) return ReportError(theTrace, ".\\DravixEx.cpp", 1181, hr);
    }
    HRESULT hr = VRX::TaskManager::AddTask(task, weight, name, description);
    // Questions of the task's library calls are dropped when the run is abandoned.
    if (SUCCEEDED(hr) && dravixTask) dravixTask->GetAbortContext().SetRunControl(task->GetRunControl());
    return hr;
}

HRESULT TaskFindDevices::Run() {
    m_devices.AttachReceiver(this);
    m_devices.Rescan();
    m_devices.DetachReceiver(this);
    return S_OK;
}

void TaskFindDevices::OnDeviceFound(void* record) {
    // The drive list has handled the event before its receivers see it.
    const auto* r = static_cast<const DRAVIX_DEVICE_RECORD*>(record);
    if (!r) return;
    DeviceAddress address{r->address[0], r->address[1], r->address[2], r->address[3]};
    DeviceInfo found;
    // Only a device the list holds under this address is traced; a record without one passes
    // silently.
    if (m_devices.GetLastAppended(address, found))
        theTrace.Trace(1, "Found device '%s' FW:'%s'\n", found.strDisplayName.c_str(), found.strRevision.c_str());
}

}  // namespace Dravix
