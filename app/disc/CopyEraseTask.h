// The erase of a copy's target and the wait until its drive is ready again,
// as a task of a progress dialog: the windows stay live meanwhile and Cancel
// ends the wait (a drive that is erasing finishes its erase first).
#pragma once

#include "platform/cdcopy/CopyEngine.h"
#include "vrx/VRXTaskManager.h"
#include "vrx/discdevice/BurnerGrabberEx.h"

#include <chrono>
#include <functional>

enum class DriveWait { Ready, TimedOut, Cancelled };
// Tests the drive every 100 ms until it is ready, for at most the wait or
// until cancelled() says so.
DriveWait WaitUntilReady(Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait,
                         const std::function<bool()>& cancelled);

class CopyEraseTask : public VRX::Task {
public:
    CopyEraseTask(CopyDevice& device, Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait)
        : m_device(device), m_grabber(grabber), m_wait(wait) {}

    // S_OK once the drive is ready; E_FAIL when the erase fails (logged as
    // such) or the drive is not ready within the wait; cancelled when the
    // task is.
    HRESULT Run() override;
    // Whether the run ended because the erase itself failed.
    bool EraseFailed() const { return m_eraseFailed; }

private:
    CopyDevice& m_device;
    Dravix::BurnerGrabberEx& m_grabber;
    std::chrono::milliseconds m_wait;
    bool m_eraseFailed = false;
};
