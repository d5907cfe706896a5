// The drive list as the application base uses it: searched at start-up and
// told of device changes. The disc-device layer above the framework provides
// it, and the application hands it over (CVRXWinAppBase::GetDriveList).
#pragma once

#include "vrx/DeviceChangeObserver.h"
#include "vrx/VRXTaskManager.h"

class IVRXDriveList : public DeviceChangeObserver {
public:
    // A new task that rebuilds the list, for the start-up search.
    virtual VRX::Task* CreateSearchTask() = 0;

protected:
    ~IVRXDriveList() = default;
};
