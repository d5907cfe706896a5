// The erase form (task 10): a burner, quick or full erase and whether to
// eject afterwards; Erase runs the burn task in its erase-only mode in a task
// progress dialog, and Eject opens the drive at once.
#pragma once

#include "app/RivoFormView.h"
#include "app/disc/DiscTaskRun.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXPhyDriveCombo.h"
#include "vrx/controls/VRXTextProgressCtrl.h"

#include <array>
#include <string>

class CBlankDiscForm : public CRivoFormView {
public:
    enum : UINT {
        IDD = 135,
        IDC_QUICK = 1086, IDC_FULL = 1087, IDC_EJECT_AFTER = 1088, IDC_DRIVE = 1180, IDC_EJECT = 1181,
        IDC_DRIVE_SECTION = 1182, IDC_METHOD_SECTION = 1183, IDC_STATUS = 1198, IDC_PROGRESS = 1199,
        IDC_ERASE = 1018,
    };

    CBlankDiscForm();
    ~CBlankDiscForm() override;

    // Registered message that stops a running erase: the run ends as a
    // confirmed Cancel ends it and the form finishes its run as the outcome
    // says; a run already over just finishes.
    static const UINT s_uiRegMsgStopErase;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CVRXTaskProgressDialog* ProgressDialog() const { return m_run.Dialog(); }

private:
    void OnEject();
    void OnErase();
    void OnRunEnded();
    void SetControlsEnabled(bool enabled);
    void ReadDrive();

    CVRXPhyDriveCombo m_drives;
    CVRXPhyDriveDoc m_driveDoc;
    std::array<CVRXLabel, 2> m_sections;
    CVRXSkinButton m_eject;
    CVRXSkinButton m_erase;
    CVRXTextProgressCtrl m_progress;
    DiscTaskRun m_run;
    std::string m_strTaskName;
};

void RegisterBlankDiscForm();
