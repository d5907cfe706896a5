/*
 * Burns a prepared file tree or a list of audio tracks to a disc, or just erases the disc, as one
 * task. Run goes in fixed steps: open the drive, wait for a disc, make it blank, set up underrun
 * protection and speed, build the data image, calibrate, write, eject. From the wait on, the first
 * step whose HRESULT is not S_OK ends the run with that value. StepCheck, called after drive
 * calls, turns a pending drive error or a cancel into such a result. Write picks the recording
 * mode from what the drive offers.
 */
#include "app/disc/TaskBurnCreatedTree.h"

#include "app/AurivoStrings.h"
#include "platform/ui/Messages.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVersionResource.h"
#include "vrx/discdevice/SessionLayout.h"
#include "vrx/discdevice/UiQuestion.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr HRESULT kCancelled = VRX::TASK_STATE_CANCELLED;
constexpr DWORD kAnySpeed = 0xFFFF;
constexpr UINT kMbOkCancel = 0x1;
constexpr uint32_t kSectorsPerSecond = 75;
constexpr int kMaxTreeDepth = 8;
// The values index the modes array in Write, in the order GetWriteModes is given its bytes.
enum WriteMode { TrackAtOnce = 0, SessionAtOnce = 1, DiscAtOncePQ = 2, DiscAtOnceRawPW = 3 };
constexpr UINT kFullDiskText = 2493;
constexpr UINT kDriveChecked = 30034;
constexpr UINT kEjecting = 30040;
constexpr UINT kUnderrunProtection = 30048;
constexpr UINT kWriting = 30050;
constexpr UINT kClosingSession = 30051;
constexpr UINT kSessionAtOnce = 30102;
constexpr UINT kTrackAtOnce = 30103;
constexpr UINT kNotReady = 30227;
constexpr UINT kDiscAtOnce = 30237;
constexpr UINT kWrongDiscType = 30309;

const bool kStrings = (RegisterStringTable({
    {IDS_APP_NAME, "Melodara Audio Studio"},
    {IDS_INSERT_BLANK_DISC, "Por favor, insertar un disco vacío en la unidad:"},
    {kFullDiskText, "El disco está lleno: no se pudo escribir el fichero %s"},
    {30001, "Si"},
    {30002, "No"},
    {IDS_ERASE_QUICK, "rápido"},
    {IDS_ERASE_FULL, "completo"},
    {kDriveChecked, "Comprobación de la unidad listo… "},
    {IDS_ERASE_IN_MODE, "Borrando disco en el modo %s…"},
    {kEjecting, "Expulsando el disco..."},
    {kUnderrunProtection, "PDB (Protección contra Desbordamiento de Buffer) activado: %s, Soportado: %s."},
    {kWriting, "Escribiendo en CD/DVD…"},
    {kClosingSession, "Cerrando sesión"},
    {kSessionAtOnce, "Usando modo 'SessionAtOnce' para grabar"},
    {kTrackAtOnce, " Usando modo 'TrackAtOnce' para grabar"},
    {kNotReady, "La unidad no esta preparada"},
    {30235, "El envío de OPC fue completado"},
    {30236, "Fallo el envío de OPC"},
    {kDiscAtOnce, "Utilizando modo 'DiscAtOnce' para grabar"},
    {kWrongDiscType, "¡Tipo de disco erróneo!"},
}), true);

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The string's pattern with its "%s" markers filled in order.
std::string FormatId(UINT id, std::initializer_list<std::string> args) {
    std::string pattern = LoadStringResource(id), out;
    // One pass over the pattern, so a file name that itself holds %s is copied and not filled
    // again. A marker with no argument left stays in the text; arguments beyond the markers are
    // dropped.
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "%s") == 0 && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string YesNo(BYTE value) { return LoadStringResource(value ? 30001 : 30002); }

std::string ProductVersion() {
    CVRXVersionResource version;
    return version.LoadThisModule() ? version.GetString("ProductVersion") : std::string();
}

}  // namespace

TaskBurnCreatedTree::TaskBurnCreatedTree(Dravix::Devices& devices)
    : m_fileTree(this, &GetAbortContext()), m_strApplicationText(LoadStringResource(IDS_APP_NAME)), m_devices(devices) {
    (void)kStrings;
}

TaskBurnCreatedTree::~TaskBurnCreatedTree() = default;

void TaskBurnCreatedTree::OnPrepareProgress(int64_t done, int64_t total) {
    // A total of zero or less reports nothing, which avoids a division by zero; 50 of 200 gives 25
    // percent.
    if (total > 0) ReportProgress(double(done) * 100.0 / double(total), 0.0);
}

void TaskBurnCreatedTree::OnWriteProgress(int64_t done, int64_t total) {
    OnPrepareProgress(done, total);
}

// Estimates the length of an erase from an amount over the drive's speed, plus a fixed part for
// the media type. With speed 1000, a full erase of type 3 gives 665 + 120 = 785 and a quick one
// 120. Type 6 makes no difference between the two: 4582400 / 1000 / 2 = 2291, plus 120 is 2411.
// The divisions drop fractions, and a type not listed gives 0.
int TaskBurnCreatedTree::EraseEstimate(int mediaType, bool full, DWORD s) {
    // A drive that reports no speed leaves only the fixed part.
    auto per = [s](DWORD amount) { return s ? int(amount / s) : 0; };
    switch (mediaType) {
    case 3: return full ? per(665600) + 120 : 120;
    case 6: return (s ? int(4582400 / s / 2) : 0) + 120;
    case 7: case 8: return full ? per(4582400) + 600 : 120;
    case 9: return full ? per(4582400) + 120 : 60;
    case 15: return full ? per(8294400) + 120 : 120;
    default: return 0;
    }
}

std::string TaskBurnCreatedTree::DriveLine(const std::string& vendor, const std::string& product,
                                           const std::string& revision) {
    // Trimming after each part keeps an empty one from leaving a double space: ACME, an empty
    // product and 1.0 give ACME 1.0.
    std::string line = Trim(vendor);
    line = Trim(line + " " + product);
    return Trim(line + " " + revision);
}

int TaskBurnCreatedTree::Ask(const std::string& text, UINT type) {
    VRX::TaskMessageBox box = VRX::GetTaskMessageBox();
    // With no message box set nobody can answer; IDCANCEL then ends the loop in WaitForDisc, which
    // would otherwise ask on and on.
    if (!box) return IDCANCEL;
    return Dravix::AskOnUiThread([box, text, type] { return box(nullptr, text, type); }, &GetAbortContext());
}

// A write that found its image's file system full says so, naming the
// image by a name short enough to read whole in the log (the folder is the
// writer's, which its list shows); any other failure is logged as the disc
// layer gives it.
void TaskBurnCreatedTree::ReportError(Dravix::BurnerGrabberEx& grabber, VRX::ReportKind kind) {
    const std::string full = grabber.FullFileSystemFile();
    Report(full.empty() ? grabber.FormatErrorLine()
                        : FormatId(kFullDiskText, {std::filesystem::path(full).filename().string()}),
           kind);
}

HRESULT TaskBurnCreatedTree::Fail(UINT id) {
    ReportId(id, VRX::ReportWarning);
    return E_FAIL;
}

HRESULT TaskBurnCreatedTree::Fail(const std::string& line) {
    Report(line, VRX::ReportWarning);
    return E_FAIL;
}

// Tells whether the run may go on after a drive call. An error comes before a cancel, so a drive
// error in a cancelled run gives E_FAIL. The error text goes to the trace and not to the task's
// log; callers that want it there use ReportError first.
HRESULT TaskBurnCreatedTree::StepCheck(Dravix::BurnerGrabberEx& grabber) {
    std::string error = Dravix::FormatGrabberError(&grabber);
    if (!error.empty()) {
        theTrace.Trace(0xFFFFFFFF, "Dravix Error: '%s'\n", error.c_str());
        return E_FAIL;
    }
    return IsCancelled() ? kCancelled : S_OK;
}

void TaskBurnCreatedTree::ReportDisc(Dravix::BurnerGrabberEx& grabber, int mediaType) {
    std::string vendor, product, revision;
    grabber.Inquiry(vendor, product, revision);
    char tail[64];
    std::snprintf(tail, sizeof tail, " (%d-", mediaType);
    Report(DriveLine(vendor, product, revision) + tail + ProductVersion() + ")", VRX::ReportInformation);
}

HRESULT TaskBurnCreatedTree::Run() {
    Dravix::GrabberHolder holder;
    if (!m_devices.GetGrabber(Dravix::UnpackAddress(m_dwTargetDrive), holder, this, &GetAbortContext()))
        return Fail(kNotReady);
    Dravix::BurnerGrabberEx& grabber = *holder.Get();
    const int mediaType = grabber.GetMediaType();
    ReportDisc(grabber, mediaType);
    Dravix::FileTree tree(this, &GetAbortContext());
    tree.TakeHandle(m_fileTree);
    if (tree.GetHandle() && tree.GetDepth() > kMaxTreeDepth) ReportId(IDS_TREE_TOO_DEEP, VRX::ReportErrorKind);
    HRESULT hr = WaitForDisc(grabber);
    if (hr == S_OK) hr = EnsureBlankDisc(grabber, mediaType);
    if (hr != S_OK) return hr;
    // An erase-only run ends here. EjectDisc looks at m_bEjectWhenDone itself, so this call gives
    // the closing StepCheck even when no eject is asked.
    if (m_bEraseOnly) {
        hr = EjectDisc(grabber);
        return hr == S_OK ? 0 : hr;
    }
    hr = SetUpDrive(grabber);
    // A data disc needs its image built first; audio tracks are added by path in WriteAudio.
    // Building comes before the calibration and the write, so a tree that fails ends the run with
    // nothing burnt. BuildImage gives false on a cancel as well, which is told apart here so that
    // it is not logged as a failure.
    if (hr == S_OK && !m_bAudioDisc && tree.GetHandle() &&
        !tree.BuildImage(0, tree.GetDepth(), 1, m_strVolumeName, m_strApplicationText, m_strApplicationText))
        hr = IsCancelled() ? kCancelled : Fail(IDS_IMAGE_FAILED);
    if (hr == S_OK) hr = SendOPC(grabber);
    if (hr == S_OK) hr = Write(grabber, tree);
    if (hr == S_OK && m_bEjectWhenDone) hr = EjectDisc(grabber);
    return hr == S_OK ? 0 : hr;
}

HRESULT TaskBurnCreatedTree::WaitForDisc(Dravix::BurnerGrabberEx& grabber) {
    ReportId(kDriveChecked, VRX::ReportInformation);
    // Asks again after each OK until the drive answers. There is no time limit; Cancel is the
    // user's way out.
    while (!grabber.TestUnitReady()) {
        std::string vendor, product, revision;
        grabber.Inquiry(vendor, product, revision);
        std::string text = LoadStringResource(IDS_INSERT_BLANK_DISC) + " " + DriveLine(vendor, product, revision);
        if (Ask(text, kMbOkCancel) != IDOK) return kCancelled;
    }
    return S_OK;
}

HRESULT TaskBurnCreatedTree::EnsureBlankDisc(Dravix::BurnerGrabberEx& grabber, int mediaType) {
    // Skipping the check goes straight to the erase.
    if (!m_bSkipBlankCheck) {
        // S_OK without eraseWanted means that no erase is to follow, and another result is passed
        // on as it came. What remains is an erase to be done below, where its estimated length can
        // be shown.
        bool eraseWanted = false;
        HRESULT hr = grabber.EnsureBlankDisc(true, false, &eraseWanted, m_bQuickErase, false);
        if (hr != S_OK || !eraseWanted) return hr;
    }
    DWORD read = 0, maxRead = 0, write = 0, maxWrite = 0;
    grabber.GetSpeeds(read, maxRead, write, maxWrite);
    ReportEstimatedStep(EraseEstimate(mediaType, !m_bQuickErase, maxWrite));
    Report(FormatId(IDS_ERASE_IN_MODE, {LoadStringResource(m_bQuickErase ? IDS_ERASE_QUICK : IDS_ERASE_FULL)}), VRX::ReportInformation);
    HRESULT hr = grabber.EnsureBlankDisc(false, true, nullptr, m_bQuickErase, m_bEraseOnly);
    // Closed before the result is returned, so a failed erase does not leave the estimated step
    // running.
    ReportEstimatedStepEnd();
    return hr;
}

HRESULT TaskBurnCreatedTree::EjectDisc(Dravix::BurnerGrabberEx& grabber) {
    if (m_bEjectWhenDone) {
        ReportId(kEjecting, VRX::ReportInformation);
        if (!grabber.Eject()) ReportError(grabber, VRX::ReportErrorKind);
    }
    return StepCheck(grabber);
}

HRESULT TaskBurnCreatedTree::SetUpDrive(Dravix::BurnerGrabberEx& grabber) {
    BYTE enabled = 0, supported = 0;
    HRESULT hr = StepCheck(grabber);
    if (hr == S_OK) hr = SetUpUnderrunProtection(grabber, enabled, supported);
    if (hr == S_OK) hr = SetUpSpeed(grabber);
    if (hr == S_OK) Report(FormatId(kUnderrunProtection, {YesNo(enabled), YesNo(supported)}), VRX::ReportInformation);
    return hr;
}

HRESULT TaskBurnCreatedTree::SetUpUnderrunProtection(Dravix::BurnerGrabberEx& grabber, BYTE& enabled, BYTE& supported) {
    if (!grabber.GetBufferUnderrunProtection(enabled, supported)) ReportError(grabber, VRX::ReportErrorKind);
    HRESULT hr = StepCheck(grabber);
    // A drive without the feature is left as it is, and the log line then says so.
    if (hr != S_OK || !supported) return hr;
    if (!grabber.SetBufferUnderrunProtection(m_bBufferUnderrunProtection)) ReportError(grabber, VRX::ReportErrorKind);
    hr = StepCheck(grabber);
    if (hr != S_OK) return hr;
    // Read back after the change, so the log shows what the drive took on and not what was asked
    // for.
    if (!grabber.GetBufferUnderrunProtection(enabled, supported)) ReportError(grabber, VRX::ReportErrorKind);
    return StepCheck(grabber);
}

HRESULT TaskBurnCreatedTree::SetUpSpeed(Dravix::BurnerGrabberEx& grabber) {
    if (m_nWriteSpeed == 0) return S_OK;
    DWORD speed = DWORD(m_nWriteSpeed);
    // Tried in order until one is accepted: the write speed by itself, then the speed pair with
    // kAnySpeed as its first value, then kAnySpeed for both. An error is logged when all three are
    // refused.
    if (!grabber.SetWriteSpeed(speed) && !grabber.SetSpeeds(kAnySpeed, DWORD(m_nWriteSpeed)) &&
        !grabber.SetSpeeds(kAnySpeed, kAnySpeed))
        ReportError(grabber, VRX::ReportErrorKind);
    return StepCheck(grabber);
}

HRESULT TaskBurnCreatedTree::SendOPC(Dravix::BurnerGrabberEx& grabber) {
    // A calibration that was not sent is logged, but does not end the run unless StepCheck finds
    // an error.
    bool sent = grabber.SendOPC();
    HRESULT hr = StepCheck(grabber);
    if (hr == S_OK) ReportId(sent ? 30235 : 30236, sent ? VRX::ReportInformation : VRX::ReportErrorKind);
    return hr;
}

HRESULT TaskBurnCreatedTree::Write(Dravix::BurnerGrabberEx& grabber, Dravix::FileTree& tree) {
    ReportId(kWriting, VRX::ReportInformation);
    BYTE modes[4] = {};
    if (!grabber.GetWriteModes(modes[TrackAtOnce], modes[SessionAtOnce], modes[DiscAtOncePQ], modes[DiscAtOnceRawPW]))
        ReportError(grabber, VRX::ReportErrorKind);
    HRESULT hr = StepCheck(grabber);
    if (hr != S_OK) return hr;
    const int mediaType = grabber.GetMediaType();
    hr = StepCheck(grabber);
    if (hr != S_OK) return hr;
    if (m_bAudioDisc) return mediaType > 3 ? Fail(kWrongDiscType) : WriteAudio(grabber, tree, modes);
    return WriteData(grabber, tree, modes, mediaType);
}

bool TaskBurnCreatedTree::CollectTracks(Dravix::FileTree& tree, std::vector<std::string>& paths) {
    if (!tree.GetHandle()) return true;
    Dravix::TreeItem root = tree.GetRoot();
    for (Dravix::TreeItem item = tree.GetFirstItem(root); item.id && tree.GetEN() == EN_SUCCESS;
         item = tree.GetNextItem(root, item)) {
        std::string path, name, kind;
        if (!tree.GetItemInfo(item, path, name, kind)) {
            Fail(FormatId(IDS_FILE_CANNOT_BE_OPENED, {path}) + " " + Dravix::ErrorNumberText(tree.GetEN()));
            return false;
        }
        paths.push_back(path);
    }
    return true;
}

HRESULT TaskBurnCreatedTree::WriteAudio(Dravix::BurnerGrabberEx& grabber, Dravix::FileTree& tree, const BYTE modes[4]) {
    std::vector<std::string> paths;
    if (!CollectTracks(tree, paths)) return E_FAIL;
    // Disc-at-once is taken when no pause is asked for and the track count is not 1. Twelve tracks
    // with a pause of 2 seconds go on to session-at-once, where each track is given its pause; if
    // the drive lacks that mode too, track-at-once is left.
    const bool discAtOnce = m_nPregapSeconds == 0 && m_nTrackCount != 1;
    if (discAtOnce && (modes[DiscAtOnceRawPW] || modes[DiscAtOncePQ])) {
        const bool raw = modes[DiscAtOnceRawPW] != 0;
        Dravix::TrackList list;
        // A negative result means the file was not taken. The list is complete before the burn
        // starts, so one bad file costs no disc.
        for (const std::string& path : paths)
            if (list.AddTrack(path, false, false) < 0)
                return Fail(FormatId(IDS_FILE_CANNOT_BE_OPENED, {path}) + " " + Dravix::ErrorNumberText(EN_RANGE));
        Report(LoadStringResource(kDiscAtOnce) + (raw ? " (RawPW)" : " (PQ)"), VRX::ReportInformation);
        bool written = raw ? grabber.BurnTracksDiscAtOnceRawPW(list, 0, 0, 0, 0, 1, 5)
                           : grabber.BurnTracksDiscAtOncePQ(list, 0, 0, 0, 0, 1, 5);
        return WriteDone(grabber, written, false);
    }
    if (modes[SessionAtOnce]) {
        Dravix::SessionLayout layout;
        // The first track gets 0 and the later ones the pause in sectors: 2 seconds give 2 * 75 =
        // 150.
        for (size_t i = 0; i < paths.size(); ++i)
            if (layout.AddTrack(paths[i], i == 0 ? 0 : uint32_t(m_nPregapSeconds) * kSectorsPerSecond) < 0)
                return Fail(FormatId(IDS_FILE_CANNOT_BE_OPENED, {paths[i]}) + " " + Dravix::ErrorNumberText(EN_RANGE));
        ReportId(kSessionAtOnce, VRX::ReportInformation);
        return WriteDone(grabber, grabber.BurnTracksSessionAtOnce(layout.GetData(), 0, 0, 0, 1, 5), false);
    }
    ReportId(kTrackAtOnce, VRX::ReportInformation);
    return WriteTrackAtOnce(grabber, paths);
}

HRESULT TaskBurnCreatedTree::WriteTrackAtOnce(Dravix::BurnerGrabberEx& grabber, const std::vector<std::string>& paths) {
    // Each file is burnt as its own track with a check after it, so a cancel takes effect between
    // tracks. The session stays open until the last one and is closed by WriteDone.
    for (const std::string& path : paths) {
        if (!grabber.BurnFileTrackAtOnce(path, 0, 0, 0, 1, 5)) return WriteDone(grabber, false, false);
        HRESULT hr = StepCheck(grabber);
        if (hr != S_OK) return hr;
    }
    return WriteDone(grabber, true, true);
}

HRESULT TaskBurnCreatedTree::WriteData(Dravix::BurnerGrabberEx& grabber, Dravix::FileTree& tree, const BYTE modes[4],
                                       int mediaType) {
    // RawPW comes before PQ when the drive offers both. Types above 3 go to track-at-once whatever
    // the mode bytes say.
    if (mediaType <= 3 && modes[DiscAtOnceRawPW]) {
        Report(LoadStringResource(kDiscAtOnce) + " (RawPW)", VRX::ReportInformation);
        return WriteDone(grabber, grabber.BurnTreeDiscAtOnceRawPW(tree, 1, 0, 0, 1, 5), false);
    }
    if (mediaType <= 3 && modes[DiscAtOncePQ]) {
        Report(LoadStringResource(kDiscAtOnce) + " (PQ)", VRX::ReportInformation);
        return WriteDone(grabber, grabber.BurnTreeDiscAtOncePQ(tree, 1, 0, 0, 1, 5), false);
    }
    ReportId(kTrackAtOnce, VRX::ReportInformation);
    // Track-at-once leaves the session open, so WriteDone is told to close it; the disc-at-once
    // calls above pass false.
    return WriteDone(grabber, grabber.BurnTreeTrackAtOnce(tree, 1, 0, 0, 1, 5), true);
}

// A failed write ends the run failed (cancelled when the user cancelled it),
// with the session left open and the disc in the drive.
HRESULT TaskBurnCreatedTree::WriteDone(Dravix::BurnerGrabberEx& grabber, bool written, bool closeSession) {
    if (!written) {
        ReportError(grabber, VRX::ReportWarning);
        return IsCancelled() ? kCancelled : E_FAIL;
    }
    HRESULT hr = StepCheck(grabber);
    // A cancel that arrives after the last track shows up here and leaves the session open.
    if (hr != S_OK || !closeSession) return hr;
    ReportId(kClosingSession, VRX::ReportInformation);
    grabber.CloseSession();
    return StepCheck(grabber);
}
