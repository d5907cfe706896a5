// The hidden device-change window: receives WM_DEVICECHANGE (from the udev
// monitor, from F5 in the main window, or injected) and hands it to its
// observers as the eight notifications. Events are ignored while a task
// progress dialog exists.
#pragma once

#include "vrx/discdevice/DeviceChangeObserver.h"
#include "vrx/discdevice/UdevDeviceMonitor.h"

#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <vector>

class CVRXDeviceChangeHandler : public CWnd {
public:
    CVRXDeviceChangeHandler();
    ~CVRXDeviceChangeHandler() override;
    CVRXDeviceChangeHandler(const CVRXDeviceChangeHandler&) = delete;
    CVRXDeviceChangeHandler& operator=(const CVRXDeviceChangeHandler&) = delete;

    // Creates the hidden window (never shown) and starts following the
    // system's optical drives; their events arrive as its messages.
    BOOL Create();
    // Stops following the drives and destroys the window.
    void Destroy();
    BOOL DestroyWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    HRESULT AddObserver(DeviceChangeObserver* observer);
    HRESULT RemoveObserver(DeviceChangeObserver* observer);

    // The WM_DEVICECHANGE handler: event and a pointer to the broadcast header.
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);

    // Whether a task progress dialog exists; set by the dialogs' owner.
    void SetProgressDialogsExist(std::function<bool()> exist) { m_dialogsExist = std::move(exist); }

private:
    void TraceEvent(WPARAM event, const DEV_BROADCAST_HDR* header) const;
    void Dispatch(DeviceChangeObserver& observer, WPARAM event, LPARAM data) const;

    std::vector<DeviceChangeObserver*> m_observers;
    bool m_bBusy = false;
    std::function<bool()> m_dialogsExist;
    std::unique_ptr<UdevDeviceMonitor> m_monitor;
};
