// The device-change handler: receives WM_DEVICECHANGE events (from the udev
// monitor, or injected) and hands them to its observers as the eight
// notifications. Events are ignored while a task progress dialog exists.
// An observer is reached through the subscription it holds: once that is
// cancelled or gone, no event reaches it, whichever of the two goes first.
#pragma once

#include "vrx/DeviceChangeObserver.h"
#include "vrx/UdevDeviceMonitor.h"

#include "platform/ui/Messages.h"
#include "platform/win/Subscription.h"

#include <functional>
#include <memory>
#include <vector>

class CVRXDeviceChangeHandler {
public:
    CVRXDeviceChangeHandler();
    ~CVRXDeviceChangeHandler();
    CVRXDeviceChangeHandler(const CVRXDeviceChangeHandler&) = delete;
    CVRXDeviceChangeHandler& operator=(const CVRXDeviceChangeHandler&) = delete;

    // Starts following the system's optical drives; events reach the handler
    // on the UI thread. No window is created: a hidden top-level window would
    // keep the program's event loop from ending.
    BOOL Create();
    void Destroy();

    // The observer gets the events for as long as it holds the returned
    // subscription. One that observes already gets a closed subscription
    // and its events once.
    Subscription AddObserver(DeviceChangeObserver& observer);

    // The WM_DEVICECHANGE handler: event and a pointer to the broadcast header.
    LRESULT OnDeviceChange(WPARAM event, LPARAM data);

    // The monitor's sink (any thread): hands the event to OnDeviceChange on
    // the UI thread, unless the handler was destroyed or stopped meanwhile.
    void Deliver(const DeviceChangeEvent& event);

    // Whether a task progress dialog exists; set by the dialogs' owner.
    void SetProgressDialogsExist(std::function<bool()> exist) { m_dialogsExist = std::move(exist); }

private:
    void TraceEvent(WPARAM event, const DEV_BROADCAST_HDR* header) const;
    void Dispatch(DeviceChangeObserver& observer, WPARAM event, LPARAM data) const;

    struct Entry {
        DeviceChangeObserver* observer;
        Subscription::Token subscription;
    };
    void ForgetClosedObservers();

    std::vector<Entry> m_observers;
    bool m_bBusy = false;
    std::function<bool()> m_dialogsExist;
    std::unique_ptr<UdevDeviceMonitor> m_monitor;
    // Closes when the handler stops following the drives or goes.
    Subscription m_delivery;
};
