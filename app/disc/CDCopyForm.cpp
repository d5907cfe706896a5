/*
 * Lets the user pick a source drive, a target burner and an image path, and runs the copy when
 * Start is clicked. OnWndMsg passes control notifications to ExchangeData, which reads the path
 * back from the edit box and decides which controls are enabled, and to ReadVolumeLabel. OnStart
 * works in a fixed order: take over the path, load the engine and match its devices to the drives,
 * lock the controls, run a CopyJob, unlock. The job calls back into EraseTarget, which reports the
 * outcome of a modal erase dialog. ShowDriveNote keeps Start disabled while either drive combo is
 * empty.
 */
#include "app/disc/CDCopyForm.h"

#include "app/Aurivo.h"
#include "app/AurivoStrings.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/disc/CopyEraseTask.h"
#include "app/disc/CopyJob.h"
#include "app/disc/DiscTaskRun.h"
#include "platform/ui/ComboBoxMessages.h"
#include "platform/win/Profile.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXDataFolder.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/controls/VRXPhyDriveDoc.h"
#include "vrx/discdevice/Devices.h"

namespace {

constexpr const char* kSection = "CDCopy";
constexpr int kLocalData = 3;
// Texts of the copy form itself.
constexpr UINT kNoDrives = 30410, kNoWriter = 30411, kImageDrives = 30412, kNoEngine = 30413;

void RegisterCDCopyFormResources()
{
    RegisterStringTable({{IDS_NO_DRIVE, "No hay unidad"}});
    RegisterStringTable({
        {kNoDrives, "No se ha encontrado ninguna unidad óptica, y sin ella no hay disco que copiar."},
        {kNoWriter, "No se ha encontrado ninguna grabadora donde escribir la copia."},
        {kImageDrives, "Las unidades de imagen (un fichero .cue o .iso como disco) se indican en la variable de "
                       "entorno MELODARA_IMAGE_DRIVES antes de iniciar el programa."},
        {kNoEngine, "No se ha podido cargar el motor de copia de CD:"},
    });
    using F = CCDCopyForm;
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP, check = BS_AUTOCHECKBOX | WS_TABSTOP,
                    list = CBS_DROPDOWNLIST | WS_TABSTOP, edit = ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP;
    // IDC_REFRESH and IDC_SPEED share the place at 232, 40, and IDC_BY_IMAGE (132 to 142 down)
    // overlaps the image row that starts at 134. The layout works because OnInitialUpdate hides
    // these three.
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Copiar Audio CD", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_BACKUP_SECTION, "Static", "Back Up CD", SS_LEFT, 8, 24, 275, 14},
            {F::IDC_SOURCE_LABEL, "Static", "Fuente", SS_LEFT, 15, 42, 120, 10},
            {F::IDC_PLAYER_LABEL, "Static", "Reproductor", SS_LEFT, 15, 58, 72, 10},
            {F::IDC_SOURCE, "ComboBox", "", list, 90, 56, 193, 80},
            {F::IDC_VOLUME_LABEL, "Static", "Nombre del CD/DVD:", SS_LEFT, 15, 76, 72, 10},
            {F::IDC_VOLUME, "Edit", "", edit | ES_READONLY, 90, 74, 193, 13, WS_EX_CLIENTEDGE},
            {F::IDC_REFRESH, "Button", "Actualización", push, 232, 40, 51, 14},
            {F::IDC_TARGET_SECTION, "Static", "Destino", SS_LEFT, 8, 96, 275, 14},
            {F::IDC_WRITER_LABEL, "Static", "Grabadora:", SS_LEFT, 15, 116, 72, 10},
            {F::IDC_TARGET, "ComboBox", "", list, 90, 114, 193, 80},
            {F::IDC_SPEED, "ComboBox", "", list, 232, 40, 51, 60},
            {F::IDC_BY_IMAGE, "Button", "Copiar mediante imagen", check, 15, 132, 200, 10},
            {F::IDC_IMAGE_LABEL, "Static", "Directorio de imagen", SS_LEFT, 15, 136, 72, 10},
            {F::IDC_IMAGE, "Edit", "", edit, 90, 134, 180, 13, WS_EX_CLIENTEDGE},
            {F::IDC_NO_DRIVES, "Static", "", SS_LEFT, 15, 156, 268, 40},
            {F::IDC_START, "Button", "&Inicio", push, 232, 242, 51, 14},
        }});
}

// Plain function, so that its address can be handed to CopyJob for its questions; the job gets
// back the id of the button pressed.
int AskUser(const std::string& text, UINT type)
{
    return AfxMessageBox(text, type);
}

} // namespace

// The combos take a null handler when no application object exists. The source offers every drive,
// the target only optical writers, so the same drive can have different indexes in the two lists.
CCDCopyForm::CCDCopyForm()
    : CRivoFormView(IDD),
      m_source(IDD, IDC_SOURCE, GetAurivoApp() ? &GetAurivoApp()->m_DeviceChangeHandler : nullptr,
               Dravix::Devices::AllDrives),
      m_target(IDD, IDC_TARGET, GetAurivoApp() ? &GetAurivoApp()->m_DeviceChangeHandler : nullptr,
               Dravix::Devices::OpticalWriters),
      m_strImage(DefaultImagePath())
{
}

std::string CCDCopyForm::DefaultImagePath()
{
    const std::string stored = GetProfileString(kSection, "Image", "");
    // The file name is appended as it is, so the folder has to come back with its trailing
    // separator. An empty stored path counts as none.
    return stored.empty() ? GetDataFolder(kLocalData, "CDCopy", TRUE) + "copy.xmd" : stored;
}

void CCDCopyForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    SetUpSectionLabel(m_sections[0], IDC_BACKUP_SECTION, this, 210);
    SetUpSectionLabel(m_sections[1], IDC_TARGET_SECTION, this, 208);
    m_source.SubclassDlgItem(IDC_SOURCE, this);
    m_target.SubclassDlgItem(IDC_TARGET, this);
    // Filling comes after subclassing, which gives the combos their windows, and before
    // ReadVolumeLabel and ShowDriveNote, which use the selection and the counts.
    m_source.FillDevices();
    m_target.FillDevices();
    SetUpSkinButton(m_start, IDC_START, this);
    // The copy always goes through the image: its switch and the engine's
    // options stay hidden.
    for (UINT id : {IDC_REFRESH, IDC_SPEED, IDC_BY_IMAGE})
        GetDlgItem(static_cast<int>(id))->ShowWindow(SW_HIDE);
    SetChecked(this, IDC_BY_IMAGE, true);
    m_image.AttachToDialogItem(this, IDC_IMAGE);
    // The path and the check mark must be in the controls before ExchangeData runs below: it
    // overwrites m_strImage with the edit's text and enables the edit by the check mark.
    SetDlgItemText(IDC_IMAGE, m_strImage.c_str());
    BindCtl(IDC_START, 1, 1, 0, 0);
    for (UINT id : {IDC_BACKUP_SECTION, IDC_TARGET_SECTION, IDC_SOURCE, IDC_TARGET, IDC_VOLUME, IDC_IMAGE, IDC_NO_DRIVES})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    BindCtl(IDC_REFRESH, 1, 0, 0, 0);
    BindCtl(IDC_SPEED, 1, 0, 0, 0);
    ExchangeData();
    ReadVolumeLabel();
    ShowDriveNote();
}

void CCDCopyForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    CRivoFormView::OnActivateView(activate, activated, deactivated);
    // The combos' counts may differ from those at the last showing, so the note and Start are
    // brought up to date.
    if (activate)
        ShowDriveNote();
}

std::string CCDCopyForm::NoDrivesNote(int sources, int targets)
{
    // A missing source outweighs a missing target: 0 sources and 1 target give kNoDrives, 1 source
    // and 0 targets give kNoWriter. Both are followed by the hint on image drives.
    if (sources > 0 && targets > 0)
        return "";
    return LoadStringResource(sources > 0 ? kNoWriter : kNoDrives) + "\n" + LoadStringResource(kImageDrives);
}

// Without a drive to read or one to write, the form says why instead of
// offering a copy it cannot make.
void CCDCopyForm::ShowDriveNote()
{
    const std::string note = NoDrivesNote(m_source.GetCount(), m_target.GetCount());
    SetDlgItemText(IDC_NO_DRIVES, note.c_str());
    GetDlgItem(IDC_NO_DRIVES)->ShowWindow(note.empty() ? SW_HIDE : SW_SHOW);
    m_start.EnableWindow(note.empty());
}

// The same drive on both sides can only be copied through the image.
void CCDCopyForm::ExchangeData()
{
    m_strImage = GetDlgItemText(IDC_IMAGE);
    const int source = m_source.GetCurSel(), target = m_target.GetCurSel();
    // Drives are compared by their text, since equal indexes in the two lists need not mean the
    // same drive. With nothing selected on one side they count as different.
    const bool same = source >= 0 && target >= 0 && m_source.GetText(source) == m_target.GetText(target);
    if (same)
        SetChecked(this, IDC_BY_IMAGE, true);
    GetDlgItem(IDC_BY_IMAGE)->EnableWindow(!same);
    // Read after the forced check above, so the path stays editable when both sides name one
    // drive.
    GetDlgItem(IDC_IMAGE)->EnableWindow(IsChecked(this, IDC_BY_IMAGE));
}

void CCDCopyForm::ReadVolumeLabel()
{
    Dravix::DeviceAddress address;
    m_source.GetSelectedDevice(address);
    CVRXPhyDriveDoc doc;
    // Without a selection no drive is read, and the label of the fresh document replaces the one
    // shown before.
    if (m_source.GetCurSel() >= 0)
        doc.ReadDrive(Dravix::theDevices().GetDriveLetter(address));
    SetDlgItemText(IDC_VOLUME, doc.m_strLabel.c_str());
}

bool CCDCopyForm::LoadEngine()
{
    if (!m_engine.Load(CopyEngineModule::DefaultPath()))
        return false;
    m_engine.Call().SetResource(nullptr);
    CopyDeviceManager* manager = m_engine.Call().InitDeviceManager();
    // During another disc job the copy is refused before the entries are used.
    if (manager && !GetAurivoApp()->m_bDiscJobBusy) {
        m_engine.Call().RescanDevices();
        m_entries.Rebuild(*manager, Dravix::theDevices());
    }
    // A null manager counts as a failed load and leads to the engine message in OnStart. Another
    // disc job under way does not: the result is still true, and the busy flag passed to Run leads
    // to the refusal.
    return manager != nullptr;
}

void CCDCopyForm::OnStart()
{
    CVRXWaitCursor wait;
    const int source = m_source.GetCurSel();
    if (source < 0)
        return;
    ExchangeData();
    // Saved before the engine is loaded, so the path is remembered even if the copy cannot start.
    // An emptied box is saved too, and brings the default path back for the next form.
    WriteProfileString(kSection, "Image", m_strImage.c_str());
    if (!LoadEngine()) {
        AskUser(LoadStringResource(kNoEngine) + "\n" + CopyEngineModule::DefaultPath(), MB_OK);
        return;
    }
    // The engine's entries are looked up by the drive's text in the combo, so this text is the key
    // that ties a selection to an engine device.
    const CopyDriveEntry sourceEntry = m_entries.Find(m_source.GetText(source));
    const CopyDriveEntry targetEntry = m_entries.Find(m_target.GetText(m_target.GetCurSel()));
    CopyJob job(m_engine, Dravix::theDevices(), &AskUser);
    // The callback uses this form and the job is a local, so the job cannot outlive the form's
    // call.
    job.SetEraseStep([this](CopyDevice& device, Dravix::BurnerGrabberEx& grabber, std::chrono::milliseconds wait) {
        return EraseTarget(device, grabber, wait);
    });
    EnableJobControls(false);
    job.Run(sourceEntry, targetEntry, m_strImage, GetAurivoApp()->m_bDiscJobBusy != FALSE);
    // The count has to be taken here, as the job goes when the method returns.
    m_nOperations = job.GetOperationCount();
    EnableJobControls(true);
}

// While a copy runs its drives, its image and its start are fixed, as the
// other disc forms' are during their jobs; after it they are as before.
void CCDCopyForm::EnableJobControls(bool enable)
{
    for (UINT id : {IDC_SOURCE, IDC_TARGET, IDC_IMAGE})
        GetDlgItem(static_cast<int>(id))->EnableWindow(enable);
    m_start.EnableWindow(enable);
    // The loop has just enabled the image box and Start unconditionally. These calls narrow that
    // again: the box follows the check mark, and Start stays off if a drive is lacking. They must
    // come after it.
    if (enable) {
        ExchangeData();
        ShowDriveNote();
    }
}

// The erase runs in a progress dialog of its own, which closes when the
// drive is ready; its Cancel ends the copy. A failed erase leaves the dialog
// with its log line up until the user closes it, and ends the copy as failed.
CopyJob::Erased CCDCopyForm::EraseTarget(CopyDevice& device, Dravix::BurnerGrabberEx& grabber,
                                         std::chrono::milliseconds wait)
{
    CVRXTaskProgressDialog dialog(this, 28023);
    dialog.m_bSingleTask = true;
    dialog.m_bNoHeader = true;
    dialog.m_bHideChart = true;
    dialog.m_bCloseWhenDone = true;
    const std::string title = WithoutAmpersands(LoadStringResource(IDS_TASK_ERASE));
    dialog.SetTitle(title);
    auto* task = new CopyEraseTask(device, grabber, wait);
    dialog.AddTask(task, 100, title, title);
    // Points to a local dialog, so it is valid only during DoModal and is cleared before the
    // method returns; EraseDialog shows it to callers meanwhile.
    m_pEraseDialog = &dialog;
    dialog.DoModal();
    m_pEraseDialog = nullptr;
    switch (dialog.GetRunState()) {
    case CVRXTaskProgressDialog::Done:
        return CopyJob::Erased::Ready;
    case CVRXTaskProgressDialog::Failed:
        // The dialog's failed state covers two cases, and the task tells them apart: the erase
        // itself failed, or it did not and the drive was not ready. The task is asked while the
        // dialog is still in scope.
        return task->EraseFailed() ? CopyJob::Erased::Failed : CopyJob::Erased::NotReady;
    // Any state other than done or failed ends the copy as cancelled.
    default:
        return CopyJob::Erased::Cancelled;
    }
}

BOOL CCDCopyForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        const UINT id = LOWORD(static_cast<DWORD>(wParam)), code = HIWORD(static_cast<DWORD>(wParam));
        // Start is the one command consumed here. The other notifications update the form and then
        // still reach the base class.
        if (id == IDC_START && code == BN_CLICKED) {
            OnStart();
            *result = 0;
            return TRUE;
        }
        // A change of target also matters to ExchangeData, because it can make both sides the same
        // drive or end that.
        if ((id == IDC_SOURCE || id == IDC_TARGET) && code == CBN_SELCHANGE) {
            ExchangeData();
            ReadVolumeLabel();
        } else if ((id == IDC_BY_IMAGE && code == BN_CLICKED) || (id == IDC_IMAGE && code == EN_CHANGE)) {
            ExchangeData();
        } else if (id == IDC_REFRESH && code == BN_CLICKED) {
            ReadVolumeLabel();
        }
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void RegisterCDCopyForm()
{
    // The template and texts are registered before the factory, so they are in place when a form
    // is created.
    RegisterCDCopyFormResources();
    RegisterTaskForm(TASK_COPYCD, [] { return std::make_unique<CCDCopyForm>(); });
}
