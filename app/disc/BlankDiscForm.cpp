/*
 * Erases a rewritable disc from a form. OnErase reads the chosen drive, fills a
 * TaskBurnCreatedTree with the erase options and hands it to m_run, which reports into the form's
 * progress bar. The end of the run comes back as WM_TASK_PROGRESS_CLOSED and leads to OnRunEnded,
 * which shows the outcome and unlocks the form. The application's m_bDiscJobBusy, which the burn
 * form honours too, is held from OnErase to OnRunEnded, so each path between the two has to end
 * there.
 */
#include "app/disc/BlankDiscForm.h"

#include "app/Aurivo.h"
#include "app/AurivoStrings.h"
#include "app/FormLook.h"
#include "app/TaskForms.h"
#include "app/TaskTable.h"
#include "app/disc/TaskBurnCreatedTree.h"
#include "platform/ui/DataExchange.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VrxMessageBox.h"
#include "vrx/discdevice/Devices.h"

// The number is handed out at run time, so OnWndMsg compares it with an if; it cannot be a case
// label.
const UINT CBlankDiscForm::s_uiRegMsgStopErase = RegisterWindowMessage("s_uiRegMsgStopErase");

namespace {

constexpr UINT kErasing = 2266;

void RegisterBlankDiscFormResources()
{
    RegisterStringTable({{kErasing, "Borrando"}, {2270, "Borrado completado"}});
    using F = CBlankDiscForm;
    constexpr DWORD push = BS_PUSHBUTTON | WS_TABSTOP, check = BS_AUTOCHECKBOX | WS_TABSTOP,
                    radio = BS_AUTORADIOBUTTON | WS_TABSTOP, list = CBS_DROPDOWNLIST | WS_TABSTOP;
    // WS_GROUP on IDC_QUICK opens the radio pair and WS_GROUP on IDC_EJECT_AFTER closes it.
    // Without them the automatic radio buttons would not know which neighbours to clear.
    RegisterDialogTemplate(DialogTemplate{
        F::IDD, WS_CHILD, 0, 0, 290, 260, "",
        {
            {IDC_FORM_TITLE, "Static", "Borrar CD/DVD RW", SS_LEFT, 143, 6, 139, 12},
            {F::IDC_DRIVE_SECTION, "Static", "Grabadora", SS_LEFT, 8, 24, 275, 14},
            {F::IDC_DRIVE, "ComboBox", "", list, 15, 43, 212, 80},
            {F::IDC_EJECT, "Button", "&Expulsar", push, 232, 42, 51, 14},
            {F::IDC_METHOD_SECTION, "Static", "Método", SS_LEFT, 8, 66, 275, 14},
            {F::IDC_QUICK, "Button", "Borrado &rápido", radio | WS_GROUP, 15, 86, 200, 10},
            {F::IDC_FULL, "Button", "Borrado &completo", radio, 15, 100, 200, 10},
            {F::IDC_EJECT_AFTER, "Button", "Expulsar &después del borrado", check | WS_GROUP, 15, 118, 200, 10},
            {F::IDC_STATUS, "Static", "", SS_LEFT, 15, 229, 212, 10},
            {F::IDC_PROGRESS, CVRXTextProgressCtrl::kClassName, "", 0, 15, 243, 212, 12},
            {F::IDC_ERASE, "Button", "&Borrar", push, 232, 242, 51, 14},
        }});
}

CAurivoApp& App()
{
    return *GetAurivoApp();
}

} // namespace

// The template names the progress control's window class, so the class has to be registered before
// the form's window is created from it.
CBlankDiscForm::CBlankDiscForm() : CRivoFormView(IDD)
{
    CVRXTextProgressCtrl::RegisterClass();
}

CBlankDiscForm::~CBlankDiscForm() = default;

void CBlankDiscForm::OnInitialUpdate()
{
    CRivoFormView::OnInitialUpdate();
    SetChecked(this, IDC_QUICK, true);
    SetChecked(this, IDC_EJECT_AFTER, true);
    SetUpSkinButton(m_eject, IDC_EJECT, this);
    SetUpSkinButton(m_erase, IDC_ERASE, this);
    SetUpSectionLabel(m_sections[0], IDC_DRIVE_SECTION, this, 185);
    SetUpSectionLabel(m_sections[1], IDC_METHOD_SECTION, this, 183);
    m_progress.SubclassDlgItem(IDC_PROGRESS, this);
    m_progress.SetTextVisible(true);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(0);
    // Status text and bar stay hidden until OnErase shows them. Nothing hides them again, so the
    // outcome of the last run remains readable.
    SetDlgItemText(IDC_STATUS, "");
    GetDlgItem(IDC_STATUS)->ShowWindow(SW_HIDE);
    m_progress.ShowWindow(SW_HIDE);
    // FALSE carries data to the controls and so fills the combo; ReadDrive makes the same exchange
    // with TRUE to fetch the choice.
    CDataExchange dx(this, FALSE);
    DDX_PhyDriveCombo(&dx, IDC_DRIVE, m_drives, m_driveDoc, Dravix::Devices::OpticalWriters);
    // The four numbers are the shares of the form's growth that go to left, top, width and height:
    // 0, 0, 1, 0 widens a control, 1, 0, 0, 0 keeps it at the right edge.
    for (UINT id : {IDC_DRIVE_SECTION, IDC_METHOD_SECTION, IDC_DRIVE})
        BindCtl(static_cast<int>(id), 0, 0, 1, 0);
    BindCtl(IDC_EJECT, 1, 0, 0, 0);
    BindCtl(IDC_STATUS, 0, 1, 1, 0);
    BindCtl(IDC_PROGRESS, 0, 1, 1, 0);
    BindCtl(IDC_ERASE, 1, 1, 0, 0);
}

void CBlankDiscForm::OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated)
{
    TraceActivation("CBlankDiscForm", activate, activated, deactivated);
    CRivoFormView::OnActivateView(activate, activated, deactivated);
}

// Brings m_driveDoc up to date with the combo. It has to run before m_dwSelection is used, as
// OnEject and OnErase do.
void CBlankDiscForm::ReadDrive()
{
    CDataExchange dx(this, TRUE);
    DDX_PhyDriveCombo(&dx, IDC_DRIVE, m_drives, m_driveDoc, Dravix::Devices::OpticalWriters);
}

void CBlankDiscForm::OnEject()
{
    // Another form's job may be using the drive, so the tray is left alone while the shared flag
    // is set.
    if (App().m_bDiscJobBusy) {
        AfxMessageBox(LoadStringResource(IDS_FINISH_CURRENT_JOB), MB_OK);
        return;
    }
    ReadDrive();
    Dravix::GrabberHolder holder;
    // A drive that yields no grabber is passed over without a message.
    if (Dravix::theDevices().GetGrabber(Dravix::UnpackAddress(m_driveDoc.m_dwSelection), holder, nullptr, nullptr))
        holder.Get()->Eject();
}

void CBlankDiscForm::SetControlsEnabled(bool enabled)
{
    for (UINT id : {IDC_DRIVE, IDC_QUICK, IDC_FULL, IDC_EJECT_AFTER})
        GetDlgItem(static_cast<int>(id))->EnableWindow(enabled);
    m_eject.EnableWindow(enabled);
    m_erase.EnableWindow(enabled);
}

void CBlankDiscForm::OnErase()
{
    ReadDrive();
    if (App().m_bDiscJobBusy) {
        AfxMessageBox(LoadStringResource(IDS_FINISH_CURRENT_JOB), MB_OK);
        return;
    }
    // Taken before the task exists and given back in OnRunEnded. A return added below without that
    // call would block the disc jobs of both forms.
    App().m_bDiscJobBusy = TRUE;
    CVRXWaitCursor wait;
    SetControlsEnabled(false);
    m_progress.SetPos(0);
    m_progress.SetWindowText("0 %");
    m_progress.ShowWindow(SW_SHOW);
    GetDlgItem(IDC_STATUS)->ShowWindow(SW_SHOW);
    SetDlgItemText(IDC_STATUS, LoadStringResource(kErasing).c_str());
    // The options must be complete before Start. The form does not delete the task after handing
    // it over.
    auto* task = new TaskBurnCreatedTree(Dravix::theDevices());
    task->m_dwTargetDrive = m_driveDoc.m_dwSelection;
    task->m_bBufferUnderrunProtection = App().m_bBUP != FALSE;
    task->m_bEjectWhenDone = IsChecked(this, IDC_EJECT_AFTER);
    task->m_nWriteSpeed = -1;
    task->m_bEraseOnly = true;
    task->m_bSkipBlankCheck = true;
    task->m_bQuickErase = IsChecked(this, IDC_QUICK);
    m_strTaskName = WithoutAmpersands(LoadStringResource(IDS_TASK_ERASE));
    // When Start fails there is no run whose closing message could be awaited, so the clean-up is
    // done directly.
    if (!m_run.Start(this, task, WithoutAmpersands(GetDlgItemText(task->m_bQuickErase ? IDC_QUICK : IDC_FULL)),
                     m_strTaskName, m_progress))
        OnRunEnded();
}

// Reached from the closing message and from a failed Start. Finish comes first because its state
// selects the text shown.
void CBlankDiscForm::OnRunEnded()
{
    const CVRXTaskProgressDialog::RunState state = m_run.Finish();
    SetDlgItemText(IDC_STATUS, RunOutcomeText(state, 2270, 30249, m_strTaskName).c_str());
    SetControlsEnabled(true);
    App().m_bDiscJobBusy = FALSE;
}

BOOL CBlankDiscForm::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TASK_PROGRESS_CLOSED) {
        OnRunEnded();
        *result = 0;
        return TRUE;
    }
    // Only the stop is requested here; controls and busy flag come back through OnRunEnded.
    if (message == s_uiRegMsgStopErase) {
        m_run.Stop();
        *result = 0;
        return TRUE;
    }
    // The low word is the control and the high word its notification. BN_CLICKED is 0, so a wParam
    // of 0x03FA is a click on 1018, IDC_ERASE.
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == BN_CLICKED) {
        switch (LOWORD(static_cast<DWORD>(wParam))) {
        case IDC_ERASE:
            OnErase();
            *result = 0;
            return TRUE;
        case IDC_EJECT:
            OnEject();
            *result = 0;
            return TRUE;
        }
    }
    return CRivoFormView::OnWndMsg(message, wParam, lParam, result);
}

void RegisterBlankDiscForm()
{
    RegisterBlankDiscFormResources();
    RegisterTaskForm(TASK_ERASE, [] { return std::make_unique<CBlankDiscForm>(); });
}
