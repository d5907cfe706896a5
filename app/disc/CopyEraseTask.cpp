/*
 * Erases a rewritable disc and then polls its drive until it answers as ready, reporting to the
 * task's log. Run erases through the engine device and hands its own cancel state to
 * WaitUntilReady, so a Cancel takes effect in the wait.
 */
#include "app/disc/CopyEraseTask.h"

#include "app/AurivoStrings.h"
#include "platform/win/StringTable.h"

#include <thread>

namespace {

constexpr auto kPoll = std::chrono::milliseconds(100);

} // namespace

DriveWait WaitUntilReady(Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait,
                         const std::function<bool()>& cancelled)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    // The drive is tested before the clock is looked at, so a wait of zero still gives one test,
    // and a ready drive wins over a cancel.
    while (!grabber.TestUnitReady()) {
        if (cancelled())
            return DriveWait::Cancelled;
        if (std::chrono::steady_clock::now() >= until)
            return DriveWait::TimedOut;
        std::this_thread::sleep_for(kPoll);
    }
    return DriveWait::Ready;
}

HRESULT CopyEraseTask::Run()
{
    // "Borrando disco en el modo rápido…": the copy always erases quickly.
    std::string line = LoadStringResource(IDS_ERASE_IN_MODE);
    if (const std::size_t at = line.find("%s"); at != std::string::npos)
        line.replace(at, 2, LoadStringResource(IDS_ERASE_QUICK));
    Report(line, VRX::ReportInformation);
    if (m_device.EraseDisc(1, 1) != 0) {
        // Tells this E_FAIL from the one for a drive that is not ready in time.
        m_eraseFailed = true;
        // "El disco no se puede borrar.", without its request for another disc.
        const std::string cannot = LoadStringResource(IDS_DISC_CANNOT_BE_ERASED);
        // Without a line break find gives npos and substr keeps the whole text.
        Report(cannot.substr(0, cannot.find('\n')), VRX::ReportWarning);
        if (!m_device.eraseError.empty())
            Report(m_device.eraseError, VRX::ReportWarning);
        return E_FAIL;
    }
    switch (WaitUntilReady(m_grabber, m_wait, [this] { return IsCancelled() != FALSE; })) {
    case DriveWait::Ready:
        return S_OK;
    case DriveWait::Cancelled:
        return VRX::TASK_STATE_CANCELLED;
    default:
        Report(LoadStringResource(IDS_DRIVE_NOT_READY), VRX::ReportWarning);
        return E_FAIL;
    }
}
