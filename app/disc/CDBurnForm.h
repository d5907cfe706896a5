// The burn form (task 6): a compilation of files (and, for a data disc,
// folders) burnt as an audio CD or a data CD/DVD to a chosen burner at a
// chosen speed, with a gauge of how full the disc will be. Start builds the
// disc's file tree and runs the burn task in a task progress dialog.
#pragma once

#include "app/RivoFormView.h"
#include "app/disc/CompilationList.h"
#include "app/disc/CompilationMeasure.h"
#include "app/disc/DiscTaskRun.h"
#include "platform/win/Subscription.h"
#include "vrx/DeviceChangeObserver.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXFileDropTarget.h"
#include "vrx/controls/VRXPhyDriveCombo.h"
#include "vrx/controls/VRXTextProgressCtrl.h"
#include "vrx/controls/VrxListDragOut.h"
#include "vrx/controls/VrxMediaLevelCtrl.h"
#include "vrx/discdevice/FileTree.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCDBurnForm : public CRivoFormView, public DeviceChangeObserver {
public:
    enum : UINT {
        IDD = 133,
        IDC_ADD = 32813, IDC_DELETE = 32814, IDC_UP = 32815, IDC_DOWN = 32816,
        IDC_FORMAT_SECTION = 1110, IDC_AUDIO = 1146, IDC_DATA = 1147, IDC_FILES_SECTION = 1076,
        IDC_TOOLBAR = 1148, IDC_LIST = 1144, IDC_SIZE_LABEL = 1151, IDC_SIZE = 1152, IDC_GAUGE = 1145,
        IDC_SETUP_SECTION = 1070, IDC_DRIVE = 1142, IDC_SPEED = 1211, IDC_EJECT = 1150, IDC_MORE = 1261,
        IDC_VOLUME_LABEL = 1277, IDC_VOLUME = 1273, IDC_FILE_SYSTEM = 1402, IDC_FILE_SYSTEM_LABEL = 1403,
        IDC_STATUS = 1197, IDC_PROGRESS = 1149, IDC_START = 1018,
        WM_FILES_DROPPED = WM_USER + 5, IDR_LIST_MENU = 230,
    };

    CCDBurnForm();
    ~CCDBurnForm() override;

    // Registered message that stops a running write: the run ends as a
    // confirmed Cancel ends it and the form finishes its run as the outcome
    // says; a run already over just finishes.
    static const UINT s_uiRegMsgStopWriting;

    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnUpdateCommand(CCmdUI& cmdUI) override;
    void OnDeviceChange(WPARAM event, LPARAM data) override;

    // Gauge scale, speed list and Start after the drives may have changed;
    // nothing while a run is on.
    virtual void RefreshDriveState();

    const std::vector<std::string>& Compilation() const { return m_compilation; }
    ULONGLONG GetTotalSize() const { return m_ullTotalSize; }
    // Whether an entry's size is still being measured.
    bool IsMeasuring() const { return m_measure.Busy(); }
    bool IsRunning() const { return m_bRunning; }
    bool IsAudioMode() const;
    CToolBar& ToolBar() { return m_toolBar; }
    CCompilationList& List() { return m_list; }
    bool IsDraggingRows() const { return m_dragOut.IsDragging(); }
    CVRXFileDropTarget* DropTarget() const { return m_dropTarget.get(); }
    CVRXTaskProgressDialog* ProgressDialog() const { return m_run.Dialog(); }
    // Appends the paths (folders only in data mode), then refreshes.
    void AddPaths(const std::vector<std::string>& paths);

private:
    void SetUpControls();
    void RefreshList();
    void ComputeSize();
    void ShowSize();
    static CCompilationMeasure::Entry MeasureEntry(const std::string& path, bool audio, std::stop_token stop);
    void OnMeasured(std::vector<CCompilationMeasure::Entry> entries);
    void OnAddFiles();
    void OnDeleteSelected();
    void OnMove(int step);
    void OnListNotify(const NMHDR& header);
    void ShowListMenu();
    void OnAudioMode();
    void OnDataMode();
    void OnDriveChanged();
    void OnVolumeChanged();
    void OnStart();
    bool WaitForMeasures();
    bool BuildFileTree();
    void StartTask();
    void OnRunEnded();
    void SetJobControlsEnabled(bool enabled);
    void SetGaugeScale();
    int SelectedDriveMediaType() const;
    DWORD SelectedDrive() const;
    void ShowBox(const std::string& text);

    std::vector<std::string> m_compilation;
    CCompilationList m_list;
    CVrxListDragOut m_dragOut;
    CVrxMediaLevelCtrl m_gauge;
    ULONGLONG m_ullTotalSize = 0;
    CVRXPhyDriveCombo m_drives;
    CVRXPhyDriveDoc m_driveDoc;
    Dravix::FileTree m_fileTree{nullptr, nullptr};
    std::unique_ptr<CVRXFileDropTarget> m_dropTarget;
    CToolBar m_toolBar;
    std::array<CVRXLabel, 3> m_sections;
    CVRXSkinButton m_start;
    CVRXSkinButton m_more;
    CVRXTextProgressCtrl m_progress;
    DiscTaskRun m_run;
    // The drives' changes reach the form while this is held.
    Subscription m_deviceChanges;
    std::string m_strTaskName;
    bool m_bBusy = false;
    bool m_bRunning = false;
    // The entries' sizes by path, for a data disc [0] and an audio disc [1].
    std::array<std::map<std::string, ULONGLONG>, 2> m_sizes;
    // Declared last: its worker ends before the form's members go.
    CCompilationMeasure m_measure{&CCDBurnForm::MeasureEntry,
                                  [this](std::vector<CCompilationMeasure::Entry> entries) { OnMeasured(std::move(entries)); }};
};

void RegisterCDBurnForm();
