/*
 * Copies a disc in two engine procedures, with the checks and questions around them. Run refuses
 * early when a job is under way or a drive has no handle; then Read dumps the source to the image,
 * MakeTargetReady loops with the user until a disc can be written, and Write records it. A source
 * entry without a device skips the reading and writes the image as it stands. Both procedures
 * share m_operation, which RunProcedure completes with mode and path.
 */
#include "app/disc/CopyJob.h"

#include "app/AurivoStrings.h"
#include "app/disc/CopyEraseTask.h"
#include "app/disc/DiscTaskRun.h"
#include "platform/cdcopy/XmfFile.h"
#include "platform/ui/Messages.h"
#include "platform/win/FileIo.h"
#include "platform/win/StringTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr UINT kOk = 0x0, kOkCancel = 0x1;

const bool kStrings = (RegisterStringTable({
    {IDS_TASK_ERASE, "Borrar CD/DVD RW"},
    {IDS_FINISH_CURRENT_JOB, "¡Por favor, finalice antes el actual proceso"},
    {IDS_CHECK_DRIVE, "Por favor, comprobar si la unidad esta encendida y cerrada, y si un disco valido esta insertado.\n"
           "Desea volver a realizar el test de la unidad?"},
    {IDS_INSERT_BLANK_DISC, "Por favor, insertar un disco vacío en la unidad:"},
    {IDS_DRIVE_NOT_READY, "¡Error! ¡La unidad no esta preparada!"},
    {IDS_FILE_MAY_BE_INACCESSIBLE, "El fichero podría no estar accesible"},
}), true);

// An existing companion must open for writing as it is (never created
// here); anything but a file there (a FIFO) is refused at once.
bool CompanionWritable(const std::string& image) {
    struct stat st{};
    if (stat(image.c_str(), &st) != 0) return true;
    int fd = OpenRegularFile(XmfFile::CompanionOf(image), O_WRONLY | O_NOFOLLOW);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

CopyJob::Result CopyJob::Run(const CopyDriveEntry& source, const CopyDriveEntry& target, const std::string& image, bool busy) {
    (void)kStrings;
    m_operations = 0;
    if (busy) {
        Ask(LoadStringResource(IDS_FINISH_CURRENT_JOB), kOk);
        return Refused;
    }
    // No check runs without a drive handle.
    if (!target.device) {
        Ask(target.name + " - " + LoadStringResource(IDS_DRIVE_NOT_READY), kOk);
        return Refused;
    }
    // A fresh operation carries nothing over from the last copy. The drives hold for both
    // procedures; mode and path are set for each.
    m_operation = CopyOperation{};
    m_operation.source = source.device;
    m_operation.target = target.device;
    Dravix::GrabberHolder targetHolder;
    // Opened before the read, so a target that cannot be had is refused before a long read and not
    // after it.
    if (!m_devices.GetGrabber(AddressOf(*target.device), targetHolder, nullptr, nullptr)) {
        Ask(target.name + " - " + LoadStringResource(IDS_DRIVE_NOT_READY), kOk);
        return Refused;
    }
    if (source.device) {
        Dravix::GrabberHolder sourceHolder;
        if (!m_devices.GetGrabber(AddressOf(*source.device), sourceHolder, nullptr, nullptr)) {
            Ask(source.name + " - " + LoadStringResource(IDS_DRIVE_NOT_READY), kOk);
            return Refused;
        }
        Result read = Read(source, *sourceHolder.Get(), image);
        if (read != Copied) return read;
        // With one drive for both, the source disc has just been read in it. The answer is not
        // looked at, since MakeTargetReady checks the disc itself.
        if (source.device == target.device) Ask(LoadStringResource(IDS_INSERT_BLANK_DISC) + "\n" + target.name, kOk);
    }
    switch (MakeTargetReady(target, *targetHolder.Get())) {
    case Target::Cancelled: return Cancelled;
    case Target::Failed: return Failed;
    default: return Write(image);
    }
}

CopyJob::Result CopyJob::Read(const CopyDriveEntry& source, Dravix::BurnerGrabberEx& grabber, const std::string& image) {
    if (!grabber.TestUnitReady() || grabber.IsDiscEmpty()) {
        Ask(source.name + " - " + LoadStringResource(IDS_DRIVE_NOT_READY), kOk);
        // The failed check counts as an operation: GetOperationCount gives 1 here and 0 after a
        // Refused run.
        ++m_operations;
        return Failed;
    }
    if (!CompanionWritable(image)) {
        Ask(LoadStringResource(IDS_FILE_MAY_BE_INACCESSIBLE), kOk);
        ++m_operations;
        return Failed;
    }
    if (!RunProcedure(0, image, m_engine.Call().DumpingProcedure)) return Failed;
    m_engine.Call().BringToTop();
    return Copied;
}

// Each pass tests the drive anew, as the user may have changed the disc meanwhile. A blank disc or
// a finished erase ends the loop with Write, and Cancel on the drive or blank-disc question ends
// it with Cancelled. Declining the erase is no end: it falls through to the request for another
// disc.
CopyJob::Target CopyJob::MakeTargetReady(const CopyDriveEntry& target, Dravix::BurnerGrabberEx& grabber) {
    for (;;) {
        if (!grabber.TestUnitReady()) {
            if (Ask(target.name + " - " + LoadStringResource(IDS_CHECK_DRIVE), kOkCancel) != IDOK) return Target::Cancelled;
            continue;
        }
        if (grabber.IsDiscEmpty()) return Target::Write;
        DRAVIX_DISC_INFO disc{};
        bool erasable = grabber.GetDiscInfo(reinterpret_cast<BYTE*>(&disc)) && disc.erasable;
        if (erasable && Ask(LoadStringResource(IDS_TASK_ERASE), kOkCancel) == IDOK) {
            const Erased erased =
                m_erase ? m_erase(*target.device, grabber, m_eraseWait) : EraseHere(*target.device, grabber, m_eraseWait);
            if (erased == Erased::Cancelled) return Target::Cancelled;
            // The two zero ids belong to outcomes other than Failed and are not loaded for this
            // one.
            if (erased == Erased::Failed) {
                // The writer's reason under the outcome.
                std::string failed =
                    RunOutcomeText(CVRXTaskProgressDialog::Failed, 0, 0, WithoutAmpersands(LoadStringResource(IDS_TASK_ERASE)));
                if (!target.device->eraseError.empty()) failed += "\n" + target.device->eraseError;
                Ask(failed, kOk);
                return Target::Failed;
            }
            if (erased == Erased::Ready) return Target::Write;
            // The erase went through but the drive is not back yet; the next pass tests it and
            // asks the user if need be.
            continue;
        }
        if (Ask(LoadStringResource(IDS_INSERT_BLANK_DISC) + " " + target.name, kOkCancel) != IDOK) return Target::Cancelled;
    }
}

CopyJob::Erased CopyJob::EraseHere(CopyDevice& device, Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait) {
    if (device.EraseDisc(1, 1) != 0) return Erased::Failed;
    // Nothing can cancel this wait, so a result other than Ready is a timeout.
    return WaitUntilReady(grabber, wait, [] { return false; }) == DriveWait::Ready ? Erased::Ready : Erased::NotReady;
}

CopyJob::Result CopyJob::Write(const std::string& image) {
    return RunProcedure(1, image, m_engine.Call().RecordingProcedure) ? Copied : Failed;
}

bool CopyJob::RunProcedure(int mode, const std::string& image, CopyProcedure procedure) {
    // The operation holds a bare pointer into this string, which must outlive the procedure; the
    // pointer is cleared before the string goes.
    std::string path = image;
    m_operation.mode = uint8_t(mode);
    m_operation.imagePath = path.c_str();
    bool ran = m_engine.Call().InitOperateDialog(&m_operation) == 1;
    if (ran) procedure();
    m_engine.Call().ToggleCancelClose();
    m_operation.imagePath = nullptr;
    ++m_operations;
    return ran && m_engine.Call().GetFailedCount() == 0;
}
