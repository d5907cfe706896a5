// The window in which disc jobs run: a resizeable dialog that is also the
// disc task manager of its tasks. It shows the current task's and the
// overall progress, start and remaining time, a scrolling write-speed chart
// and a log of every report line; at the end its Cancel button becomes
// Close and the owner hears WM_USER+105 when the user closes it.
//
// The manager's and the disc library's hooks run on the worker and reach
// the windows only through the UI dispatcher, in order.
#pragma once

#include "platform/win/Subscription.h"
#include "vrx/VRXLabel.h"
#include "vrx/VRXResizeableWnd.h"
#include "vrx/VRXSkinButton.h"
#include "vrx/controls/VRXChartWnd.h"
#include "vrx/controls/VRXDialogHeader.h"
#include "vrx/controls/VRXLogListCtrl.h"
#include "vrx/controls/VRXTextProgressCtrl.h"
#include "vrx/discdevice/DravixTask.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

constexpr UINT WM_TASK_PROGRESS_CLOSED = WM_USER + 105;

class CVRXTaskProgressDialog : public CVRXResizeableDialog, public Dravix::DravixTaskManager {
public:
    enum RunState : int { Running = 0, Cancelled = 1, Done = 2, Failed = 3 };
    enum : UINT {
        IDC_LOG = 50014, IDC_TASK_BAR = 50015, IDC_SAVE_LOG = 50016, IDC_TOTAL_BAR = 50017,
        IDC_TASK_LABEL = 50018, IDC_TOTAL_LABEL = 50019, IDC_CHART = 50020, IDC_REMAINING = 50021,
        IDC_START = 50022, IDC_START_LABEL = 50023, IDC_REMAINING_LABEL = 50024, IDC_LINE = 50025,
        IDC_HEADER = 0xE900,
    };
    static constexpr UINT_PTR kStepTimer = 1;

    explicit CVRXTaskProgressDialog(CWnd* owner, UINT templateId = 28023);
    ~CVRXTaskProgressDialog() override;

    BOOL CreateModeless();
    void SetTitle(const std::string& title);
    // A bar of range 0 to 100 outside the dialog (the owner's) that shows
    // the overall progress too; null for none.
    void SetOwnerBar(CVRXTextProgressCtrl* bar) { m_pOwnerBar = bar; }
    RunState GetRunState() const { return m_runState; }
    // Ends a running run without asking, as a confirmed Cancel does, and
    // closes the dialog as its Close button would once the run is over (at
    // once for a run already over).
    void Stop();
    bool IsModal() const { return m_bModal; }

    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Task manager hooks (worker thread).
    void OnReport(const VRX::ReportEntry& entry) override;
    void OnEstimatedStep(int seconds) override;
    void OnEstimatedStepEnd() override;
    void OnAllDone() override;
    void OnTaskCancelled(int task) override;
    void OnTaskFailed(int task, HRESULT hr) override;
    void OnOverallProgress(double taskPercent, double totalPercent, CVRXTime remaining) override;
    // Disc library events 12 and 25 (worker thread).
    void OnWriteProgress(int64_t done, int64_t total) override;
    void OnMarkerEvent() override;

    // The UI-thread side of event 12: a done count at a monotonic time in
    // seconds, with the medium type of the drive in use (-1: no drive).
    void AddWriteSample(int64_t done, double seconds, int mediaType);
    // Converts a KB/s value to the chart's unit and keeps its bound.
    void ScaleSpeedSample(double& value);
    CVRXChartWnd& Chart() { return m_chart; }
    CVRXLogListCtrl& Log() { return m_log; }
    CVRXTextProgressCtrl& TotalBar() { return m_totalBar; }
    CVRXTextProgressCtrl& TaskBar() { return m_taskBar; }
    CVRXSkinButton& CancelButton() { return m_cancel; }
    int GetSampleCounter() const { return m_nSampleCounter; }

    int m_nBlockSize = 2048;
    bool m_bSpeedAsMultiple = true;
    bool m_bSingleTask = false;
    bool m_bNoHeader = false;
    bool m_bHideChart = false;
    COLORREF m_crChartGrid = 0x82FE9A;
    // A run that ends done closes the dialog as its Close button would.
    bool m_bCloseWhenDone = false;

private:
    template <class Fn> void OnUiThread(Fn fn);
    void ShowOverallProgress(double taskPercent, double totalPercent, CVRXTime remaining);
    void StartEstimatedStep(int seconds);
    void OnStepTimer();
    void EndRun(RunState state);
    void SetCloseCaption();
    void OnCancelOrClose();
    void OnSaveLog();
    void CloseFinished(RunState state);
    void LayoutSingleTask();
    void SetUpButtonsAndLabels();
    void SetUpChart();
    void BindControls();
    void StartTasks();
    void ResetMedium();
    void HideTimeLeft();
    static void Enter(CVRXTaskProgressDialog* dialog);
    static void Leave(CVRXTaskProgressDialog* dialog);

    CWnd* m_pOwner;
    CVRXTextProgressCtrl* m_pOwnerBar = nullptr;
    bool m_bModal = true;
    CVRXDialogHeader m_header;
    CVRXChartWnd m_chart{2};
    CVRXLogListCtrl m_log;
    CVRXTextProgressCtrl m_totalBar;
    CVRXTextProgressCtrl m_taskBar;
    CVRXSkinButton m_cancel;
    CVRXSkinButton m_save;
    CVRXLabel m_startLabel;
    CVRXLabel m_remainingLabel;
    double m_speedSample[2] = {0, 0};
    RunState m_runState = Running;
    bool m_bStopping = false;
    std::optional<double> m_lastSampleTime;
    int64_t m_lastDone = -1;
    int m_nSampleCounter = 0;
    bool m_bUnitTextSet = false;
    double m_speed1x = 1.0;
    int m_nMediaType = 0;
    std::string m_strTitle;
    std::string m_strOwnerCaption;
    int m_nStepLength = 0;
    int m_nStepCountdown = 0;
    double m_chartBound = 0;
    double m_peakSpeed = 0;
    bool m_bMegabyteScale = false;
    // Closed at destruction: work the worker queued for a dialog that is gone is dropped.
    Subscription m_uiCalls;
    // The worker's latest overall progress, shown by one call on the UI
    // thread at a time: a worker that reports faster than the window draws
    // would otherwise fill the UI thread's queue and hold up its input.
    struct LatestProgress {
        std::mutex lock;
        bool posted = false;
        double taskPercent = 0, totalPercent = 0;
        CVRXTime remaining;
    };
    std::shared_ptr<LatestProgress> m_latestProgress = std::make_shared<LatestProgress>();
};

// Every existing task progress dialog (UI thread only).
extern std::vector<CVRXTaskProgressDialog*> theTaskProgressDialogs;
// Whether a task progress dialog exists: the device-change handler's rule.
bool TaskProgressDialogsExist();
