/*
 * Shows a run of tasks with progress bars, a speed chart, a log and the time left. OnInitDialog
 * prepares the controls and starts the run; the worker's hooks then hand their values to the UI
 * thread, where windows and run state are changed. The run ends in EndRun, or in OnCancelOrClose
 * when the user cancels and the worker is waited for. A modal dialog closes itself, a modeless one
 * asks its owner by message. The dialog objects share one list and one hold on the screen saver.
 */
#include "vrx/controls/VRXTaskProgressDialog.h"

#include "platform/ui/ScreenSaver.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/VRXVisualManager.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/VRXWndTools.h"
#include "vrx/controls/VRXControlResources.h"
#include "vrx/controls/VRXGetFilenameDlg.h"
#include "vrx/discdevice/BurnerGrabber.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

// Holds each dialog object from its constructor to its destructor, whether or not its window
// exists.
std::vector<CVRXTaskProgressDialog*> theTaskProgressDialogs;

bool TaskProgressDialogsExist()
{
    return !theTaskProgressDialogs.empty();
}

namespace {

constexpr UINT kMbOk = 0x0;
constexpr UINT kMbYesNo = 0x4;
constexpr UINT IDS_CLOSE = 30221;
constexpr UINT IDS_CANCEL_QUESTION = 30222;
constexpr UINT IDS_KBS = 30223;
constexpr UINT IDS_MBS = 30224;
constexpr UINT IDS_CHART_CAPTION = 30225;
constexpr UINT IDS_CD_X = 30240;
constexpr UINT IDS_DVD_X = 30241;
constexpr UINT IDS_LOG_FILTER = 30332;

// Belongs to the whole list: taken when the first dialog enters, given back when the last one
// leaves.
std::uint32_t g_screenSaverCookie = 0;

bool isDvdMedium(int type)
{
    return (type >= 4 && type <= 9) || type == 13 || type == 14 || type == 20 || type == 21;
}

// The first bound above the value, of the multiples of 1x.
double multipleBound(double value)
{
    // Ordered from the largest down, so the first match is the tightest bound: 12 gives 20, while
    // exactly 10 still gives 10.
    struct Step {
        double above, bound;
    } steps[] = {{200, 500}, {100, 200}, {50, 100}, {20, 50}, {10, 20}, {5, 10}, {2, 5}, {1, 2}};
    for (const Step& s : steps)
        if (value > s.above)
            return s.bound;
    return 1;
}

// The bound in MB/s by the peak in KB/s.
double megabyteBound(double peak)
{
    // The same downward order: a peak of 12000 KB/s passes 10240 and gives 20.
    struct Step {
        double above, bound;
    } steps[] = {{51200, 100}, {20480, 50}, {10240, 20}, {5120, 10}, {2048, 5}};
    for (const Step& s : steps)
        if (peak > s.above)
            return s.bound;
    return 2;
}

double monotonicSeconds()
{
    // A steady clock, so that setting the system time during a run cannot distort the speeds.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string percentText(double percent)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", percent);
    return text;
}

} // namespace

CVRXTaskProgressDialog::CVRXTaskProgressDialog(CWnd* owner, UINT templateId)
    : CVRXResizeableDialog(templateId, owner), Dravix::DravixTaskManager(owner ? owner->m_hWnd : nullptr, "DravixTaskManager"),
      m_pOwner(owner)
{
    RegisterControlResources();
    Enter(this);
}

CVRXTaskProgressDialog::~CVRXTaskProgressDialog()
{
    // Posted calls hold a plain pointer to this dialog, so they are cancelled before anything is
    // torn down.
    m_uiCalls.Cancel();
    // The worker is asked to stop and waited for before anything it uses goes.
    Cancel();
    WaitForCompletion(10000);
    StopRun();
    Leave(this);
    // The caption is empty when OnInitDialog never ran, and the owner's title is then left alone.
    if (m_pOwner && m_pOwner->IsWindow() && !m_strOwnerCaption.empty())
        m_pOwner->SetWindowText(m_strOwnerCaption);
    if (IsWindow())
        CDialog::DestroyWindow();
}

void CVRXTaskProgressDialog::Enter(CVRXTaskProgressDialog* dialog)
{
    if (theTaskProgressDialogs.empty())
        g_screenSaverCookie = ui::InhibitScreenSaver("melodara", "Grabando un disco");
    theTaskProgressDialogs.push_back(dialog);
}

void CVRXTaskProgressDialog::Leave(CVRXTaskProgressDialog* dialog)
{
    // The dialog must be out of the list before the test, or the last one would not release the
    // screen saver.
    std::erase(theTaskProgressDialogs, dialog);
    if (theTaskProgressDialogs.empty()) {
        ui::UnInhibitScreenSaver(g_screenSaverCookie);
        g_screenSaverCookie = 0;
    }
}

// Queues fn for the UI thread and returns at once. The call runs through a token of m_uiCalls,
// which the destructor cancels. By the time fn runs the hook has returned, so fn must hold its
// arguments by value and not by reference.
template <class Fn>
void CVRXTaskProgressDialog::OnUiThread(Fn fn)
{
    ui::Post([calls = m_uiCalls.MakeToken(), fn = std::move(fn)] { calls.Run(fn); });
}

BOOL CVRXTaskProgressDialog::CreateModeless()
{
    // Must come before Create: OnInitDialog starts the tasks, and a failed start already asks
    // CloseFinished how to close.
    m_bModal = false;
    return CDialog::Create(m_nIDTemplate, m_pOwner);
}

void CVRXTaskProgressDialog::SetTitle(const std::string& title)
{
    // Kept for OnInitDialog, which applies it if the window does not exist yet.
    m_strTitle = title;
    if (IsWindow())
        SetWindowText(title);
}

BOOL CVRXTaskProgressDialog::OnInitDialog()
{
    // Saved before any progress is shown, because progress puts a percentage into the owner's
    // title and the destructor restores this text.
    if (m_pOwner && m_pOwner->IsWindow())
        m_strOwnerCaption = m_pOwner->GetWindowText();
    m_header.SetTitle(LoadStringResource(30234));
    if (!m_bNoHeader && m_header.CreateAtTop(this, IDC_HEADER))
        m_header.ShiftSiblingsDown(this);
    // Before the resize engine takes the window's size as its template size.
    if (m_bSingleTask)
        LayoutSingleTask();
    CVRXResizeableDialog::OnInitDialog();
    if (!m_strTitle.empty())
        SetTitle(m_strTitle);
    m_log.SubclassDlgItem(IDC_LOG, this);
    m_totalBar.SubclassDlgItem(IDC_TOTAL_BAR, this);
    m_taskBar.SubclassDlgItem(IDC_TASK_BAR, this);
    SetUpButtonsAndLabels();
    SetUpChart();
    for (CVRXTextProgressCtrl* bar : {&m_taskBar, &m_totalBar}) {
        // The bars count hundredths of a percent: 42.5 % is position 4250.
        bar->SetRange32(0, 10000);
        bar->SetPos(0);
        bar->SetWindowText("0 %");
    }
    m_log.Setup();
    BindControls();
    // Last, because a failed start uses the cancel button and the labels at once.
    StartTasks();
    return TRUE;
}

void CVRXTaskProgressDialog::LayoutSingleTask()
{
    RECT task, total;
    GetDlgItem(IDC_TASK_BAR)->GetWindowRect(&task);
    GetDlgItem(IDC_TOTAL_BAR)->GetWindowRect(&total);
    // task.bottom is passed on as a position in the dialog, so screen coordinates would not do.
    // The distance is the gap between the two bars: tops of 100 and 140 give -40, which moves
    // upwards.
    ScreenToClient(&task);
    ScreenToClient(&total);
    ShiftChildCtrls(this, static_cast<int>(task.top - total.top), static_cast<int>(task.bottom), true, false);
    GetDlgItem(IDC_TASK_BAR)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_TASK_LABEL)->ShowWindow(SW_HIDE);
}

void CVRXTaskProgressDialog::SetUpButtonsAndLabels()
{
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    m_save.SubclassDlgItem(IDC_SAVE_LOG, this);
    m_startLabel.SubclassDlgItem(IDC_START, this);
    m_remainingLabel.SubclassDlgItem(IDC_REMAINING, this);
    m_startLabel.SetNoBackground(true);
    m_remainingLabel.SetNoBackground(true);
    // A skin id of 0 leaves the buttons as they are.
    UINT skin = CVRXVisualManager::GetInstance().GetButtonSkinId();
    if (skin > 0)
        for (CVRXSkinButton* button : {&m_cancel, &m_save})
            button->SetSkin(skin, 7);
}

void CVRXTaskProgressDialog::SetUpChart()
{
    CWnd* placeholder = GetDlgItem(IDC_CHART);
    RECT r{0, 0, 0, 0};
    if (placeholder) {
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
        // The chart takes over the placeholder's rectangle and its id. The placeholder has to go,
        // or two children would answer to IDC_CHART when BindControls ties it to the resizing.
        placeholder->DestroyWindow();
    }
    m_chart.Create(WS_CHILD | WS_VISIBLE, r, this, IDC_CHART);
    if (m_bHideChart)
        m_chart.ShowWindow(SW_HIDE);
    // A made-up first sample sets the units and range before any data comes. 500 is below the
    // limit of 1000 and so asks for the KB/s scale; the scaled value itself is dropped.
    double first = m_bSpeedAsMultiple ? 1 : 500;
    ScaleSpeedSample(first);
    // Series 0 is the speed; series 1 carries the markers, which are either 0 or 1.
    m_chart.SetSeriesRange(0, 1, 1);
    m_chart.SetCaption(LoadStringResource(IDS_CHART_CAPTION));
    m_chart.SetBackColor(0);
    m_chart.SetGridColor(m_crChartGrid);
    m_chart.SetSeriesColor(0, 0x0000FF);
    m_chart.SetSeriesColor(1, 0xFFFFFF);
    m_chart.m_bFilledArea = true;
    m_chart.m_nPixelsPerSample = 10;
}

// The numbers are shares of the window's growth. With 100 pixels more height the chart grows by
// 50, the bars move down 50, the log moves down 50 and grows by 50, and the buttons move down 100.
void CVRXTaskProgressDialog::BindControls()
{
    if (!m_bNoHeader)
        BindCtl(IDC_HEADER, 0, 0, 1, 0);
    struct Binding {
        UINT id;
        double moveX, moveY, growX, growY;
    } bindings[] = {
        {IDC_CHART, 0, 0, 1, 0.5},      {IDC_TASK_LABEL, 0, 0.5, 0, 0},  {IDC_TASK_BAR, 0, 0.5, 1, 0},
        {IDC_TOTAL_LABEL, 0, 0.5, 0, 0}, {IDC_TOTAL_BAR, 0, 0.5, 1, 0},   {IDC_LOG, 0, 0.5, 1, 0.5},
        {IDC_START_LABEL, 0, 1, 0, 0},  {IDC_START, 0, 1, 0, 0},          {IDC_REMAINING_LABEL, 0, 1, 0, 0},
        {IDC_REMAINING, 0, 1, 0, 0},    {IDC_SAVE_LOG, 1, 1, 0, 0},       {IDC_LINE, 0, 1, 1, 0},
        {IDCANCEL, 1, 1, 0, 0},
    };
    for (const Binding& b : bindings)
        BindCtl(static_cast<int>(b.id), b.moveX, b.moveY, b.growX, b.growY);
}

void CVRXTaskProgressDialog::StartTasks()
{
    // No worker will report an end here, so the run is ended by hand and the dialog then closed as
    // cancelled.
    if (FAILED(Start())) {
        ShowMessage("Can't start tasks", kMbOk);
        EndRun(Cancelled);
        CloseFinished(Cancelled);
        return;
    }
    std::string start;
    FormatFileTime(start, CVRXTime("Now"), 3, LOCALE_USER_DEFAULT);
    m_startLabel.SetLabelText(start);
}

// Hooks of the worker: each reaches the windows on the UI thread, in order.

void CVRXTaskProgressDialog::OnReport(const VRX::ReportEntry& entry)
{
    OnUiThread([this, entry] { m_log.AddEntry(entry.nKind, entry.time, entry.text); });
}

void CVRXTaskProgressDialog::OnEstimatedStep(int seconds)
{
    OnUiThread([this, seconds] { StartEstimatedStep(seconds); });
}

void CVRXTaskProgressDialog::OnEstimatedStepEnd()
{
    OnUiThread([this] { KillTimer(kStepTimer); });
}

void CVRXTaskProgressDialog::OnAllDone()
{
    OnUiThread([this] {
        // Read before EndRun, which clears m_bStopping and closes the dialog itself when it was
        // set. Reading it afterwards would close the dialog a second time.
        const bool closes = m_bCloseWhenDone && !m_bStopping;
        EndRun(Done);
        if (closes)
            CloseFinished(Done);
    });
}

void CVRXTaskProgressDialog::OnTaskCancelled(int)
{
    OnUiThread([this] { EndRun(Cancelled); });
}

void CVRXTaskProgressDialog::OnTaskFailed(int, HRESULT)
{
    OnUiThread([this] { EndRun(Failed); });
}

// Merges frequent reports so that they cannot flood the UI queue. The worker overwrites the stored
// values and posts a call if none is pending; three reports before the UI gets its turn lead to
// one update with the third one's values.
void CVRXTaskProgressDialog::OnOverallProgress(double taskPercent, double totalPercent, CVRXTime remaining)
{
    LatestProgress& latest = *m_latestProgress;
    {
        std::lock_guard<std::mutex> hold(latest.lock);
        latest.taskPercent = taskPercent;
        latest.totalPercent = totalPercent;
        latest.remaining = remaining;
        // True means a posted call has yet to read the values, and it will pick up the ones just
        // stored.
        if (std::exchange(latest.posted, true))
            return;
    }
    OnUiThread([this, shared = m_latestProgress] {
        double task = 0, total = 0;
        CVRXTime left;
        {
            std::lock_guard<std::mutex> hold(shared->lock);
            task = shared->taskPercent;
            total = shared->totalPercent;
            left = shared->remaining;
            // Cleared under the same lock as the read, so a report that comes later posts a new
            // call and is not lost.
            shared->posted = false;
        }
        // Drawn after the lock is released, so that the worker does not wait for the windows.
        ShowOverallProgress(task, total, left);
    });
}

void CVRXTaskProgressDialog::OnWriteProgress(int64_t done, int64_t)
{
    // Timed on the worker's side: a time taken in the posted call would include the wait in the
    // queue and falsify the speed.
    double now = monotonicSeconds();
    // Stays -1 without an active grabber, which AddWriteSample takes as not known.
    int mediaType = -1;
    if (Dravix::BurnerGrabber* grabber = Dravix::DravixTask::GetActiveGrabber(*this))
        mediaType = grabber->GetMediaType();
    OnUiThread([=, this] { AddWriteSample(done, now, mediaType); });
}

void CVRXTaskProgressDialog::OnMarkerEvent()
{
    OnUiThread([this] {
        // One sample at 1 and the next at 0 draw the marker as a single spike, while the last
        // speed is repeated in both.
        m_speedSample[1] = 1.0;
        m_chart.AddSample({m_speedSample[0], m_speedSample[1]}, true, true, true);
        m_speedSample[1] = 0;
        m_chart.AddSample({m_speedSample[0], m_speedSample[1]}, true, true, true);
    });
}

// The UI-thread side.

void CVRXTaskProgressDialog::ShowOverallProgress(double taskPercent, double totalPercent, CVRXTime remaining)
{
    taskPercent = std::clamp(taskPercent, 0.0, 100.0);
    totalPercent = std::clamp(totalPercent, 0.0, 100.0);
    m_taskBar.SetWindowText(percentText(taskPercent));
    m_taskBar.SetPos(static_cast<int>(taskPercent * 100));
    m_totalBar.SetWindowText(percentText(totalPercent));
    m_totalBar.SetPos(static_cast<int>(totalPercent * 100));
    if (m_pOwnerBar && m_pOwnerBar->IsWindow()) {
        m_pOwnerBar->SetWindowText(percentText(totalPercent));
        // The owner's bar gets whole percents, unlike the dialog's own bars with their hundredths.
        m_pOwnerBar->SetPos(static_cast<int>(totalPercent));
    }
    // An unknown time leaves the last text standing, and a negative one is shown as zero.
    if (remaining.IsKnown()) {
        if (remaining < 0)
            remaining.SetSpan(0, 0, 0, 0, 0);
        std::string text;
        CVRXTime::FormatDurationString(text, remaining, 11, LOCALE_USER_DEFAULT);
        m_remainingLabel.SetLabelText(text);
    }
    if (m_pOwner && m_pOwner->IsWindow()) {
        char caption[512];
        // Built from the saved caption, not the current one, or each update would add another
        // prefix. "Discs" at 42 percent reads "(42%) Discs"; longer text is cut to fit the buffer.
        std::snprintf(caption, sizeof caption, "(%i%%) %s", static_cast<int>(totalPercent), m_strOwnerCaption.c_str());
        m_pOwner->SetWindowText(caption);
    }
}

// For steps that report no progress of their own: a one-second timer makes it up from the expected
// length.
void CVRXTaskProgressDialog::StartEstimatedStep(int seconds)
{
    m_nStepLength = m_nStepCountdown = seconds;
    SetTimer(kStepTimer, 1000);
}

void CVRXTaskProgressDialog::OnStepTimer()
{
    --m_nStepCountdown;
    // With a length of 20 and 15 seconds left this is 100 - 100 / (20 / 15) = 25.
    double percent = 100.0 - 100.0 / (double(m_nStepLength) / double(m_nStepCountdown));
    // A step that outlasts its estimate waits at 99 until the timer is stopped. This also catches
    // the countdown at 0, where the formula has already reached 100.
    if (percent > 99 || m_nStepCountdown <= 0)
        percent = 99;
    ReportProgress(percent, 0);
}

// Makes the next write sample look up the medium again; until then a factor of 1.0 leaves speeds
// undivided.
void CVRXTaskProgressDialog::ResetMedium()
{
    m_nMediaType = 0;
    m_speed1x = 1.0;
    m_peakSpeed = 0;
    m_bUnitTextSet = false;
}

void CVRXTaskProgressDialog::SetCloseCaption()
{
    m_cancel.SetWindowText(LoadStringResource(IDS_CLOSE));
}

// A failed run stays failed: a later end notification does not turn it
// into a cancelled or finished one.
// An ended run has no time left: its line goes.
void CVRXTaskProgressDialog::EndRun(RunState state)
{
    KillTimer(kStepTimer);
    SetCloseCaption();
    ResetMedium();
    HideTimeLeft();
    if (m_runState != Failed)
        m_runState = state;
    // Set by Stop, which left the closing to this point. The flag is cleared first, so that a
    // further end notification does not close again.
    if (m_bStopping) {
        m_bStopping = false;
        CloseFinished(m_runState);
    }
}

void CVRXTaskProgressDialog::HideTimeLeft()
{
    for (UINT id : {IDC_REMAINING_LABEL, IDC_REMAINING})
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->ShowWindow(SW_HIDE);
}

// Returns without waiting for the worker. While a run is going the dialog stays until the end
// notification arrives; otherwise it closes at once.
void CVRXTaskProgressDialog::Stop()
{
    if (m_runState != Running) {
        CloseFinished(m_runState);
        return;
    }
    // The end of the run, on this thread, closes the dialog.
    m_bStopping = true;
    Cancel();
}

void CVRXTaskProgressDialog::CloseFinished(RunState state)
{
    // IDOK is returned for a finished run alone; failed and cancelled runs both give IDCANCEL. A
    // modeless dialog does not destroy itself: the message is posted, so the current handler can
    // return before the owner acts on it. Without a valid owner window nothing happens.
    if (m_bModal)
        EndDialog(state == Done ? IDOK : IDCANCEL);
    else if (m_pOwner && m_pOwner->IsWindow())
        m_pOwner->PostMessage(WM_TASK_PROGRESS_CLOSED, 0, 0);
}

void CVRXTaskProgressDialog::OnCancelOrClose()
{
    // After the end of a run the same button, Escape and the close box simply close the dialog.
    if (m_runState != Running) {
        CloseFinished(m_runState);
        return;
    }
    if (ShowMessageId(IDS_CANCEL_QUESTION, kMbYesNo) != IDYES)
        return;
    // Until the worker has stopped.
    CVRXWaitCursor wait;
    Cancel();
    // Disabled during the wait, so that clicks and keys cannot ask for a second cancel.
    EnableWindow(FALSE);
    WaitForCompletion(INFINITE);
    EnableWindow(TRUE);
    // The window lost the keyboard with its input: its button ("Cerrar"
    // now) takes it back, so that Esc and the buttons' letters reach it.
    m_cancel.SetFocus();
    SetCloseCaption();
    // The worker's end notice is posted and may not have run yet, so the state is set here for the
    // next press to close the dialog. A state set by a notice that did run is kept.
    if (m_runState == Running)
        m_runState = Cancelled;
}

// Asks for the log file; a file that cannot be written is only traced.
void CVRXTaskProgressDialog::OnSaveLog()
{
    CVRXGetFilenameDlg dialog(FALSE, "log", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                              LoadStringResource(IDS_LOG_FILTER).c_str(), this);
    if (dialog.DoModal() == IDOK && !SaveLog(dialog.GetPathName()))
        theTrace.Trace(0xFFFFFFFF, "CVRXTaskProgressDialog::OnSaveLog: can't write %s\n", dialog.GetPathName().c_str());
}

// Converts the value in place from KB/s to the chart's unit and widens the chart's range where
// needed. Call it once per sample, since a second call would divide again.
void CVRXTaskProgressDialog::ScaleSpeedSample(double& value)
{
    if (!m_bSpeedAsMultiple) {
        if (value > m_peakSpeed)
            m_peakSpeed = value;
        // One value above 1000 switches the chart to MB/s, and later slow samples do not switch it
        // back. 3000 as the peak gives the bound 5 and is plotted as 2.93; 800 after it becomes
        // 0.78.
        if (value > 1000) {
            // Taken from the peak and not the current value, so the range does not shrink whenever
            // the speed dips.
            double bound = megabyteBound(m_peakSpeed);
            m_bMegabyteScale = true;
            if (bound != m_chartBound) {
                m_chartBound = bound;
                m_chart.SetUnitTexts(LoadStringResource(IDS_MBS), "", "");
                m_chart.SetSeriesRange(0, bound, 0);
            }
        } else if (!m_bMegabyteScale && m_chartBound != 1000) {
            m_chartBound = 1000;
            m_chart.SetUnitTexts(LoadStringResource(IDS_KBS), "", "");
            m_chart.SetSeriesRange(0, 1000, 0);
        }
        if (m_bMegabyteScale)
            value /= 1024;
        return;
    }
    if (m_nMediaType == 0) {
        m_chart.SetUnitTexts("", "", "");
    } else if (!m_bUnitTextSet) {
        m_chart.SetUnitTexts(LoadStringResource(isDvdMedium(m_nMediaType) ? IDS_DVD_X : IDS_CD_X), "", "");
        m_bUnitTextSet = true;
    }
    // With m_speed1x at 1385, a speed of 5540 becomes 4, for which multipleBound gives 5.
    if (m_speed1x > 0)
        value /= m_speed1x;
    if (value > m_peakSpeed) {
        m_peakSpeed = value;
        double bound = multipleBound(value);
        if (bound != m_chartBound) {
            m_chartBound = bound;
            m_chart.SetSeriesRange(0, bound, 0);
        }
    }
}

// Turns two successive block counts into one speed: 1000 blocks of 2048 bytes in 0.5 seconds are
// 4000 KB/s. The first call has nothing to compare with and just sets the base.
void CVRXTaskProgressDialog::AddWriteSample(int64_t done, double seconds, int mediaType)
{
    // The medium is looked up once and kept until ResetMedium; -1 is passed over, so a later
    // sample can still supply it.
    if (m_nMediaType == 0 && mediaType >= 0) {
        m_nMediaType = mediaType;
        m_speed1x = Dravix::GetSpeedFactor(mediaType);
    }
    if (m_lastSampleTime && m_lastDone > 0) {
        double bytes = double(done - m_lastDone) * m_nBlockSize;
        double elapsed = seconds - *m_lastSampleTime;
        // A count that stands still or falls back, as when a new count starts, adds no point but
        // still becomes the base for the next sample.
        if (bytes > 0 && elapsed > 0) {
            double speed = bytes / elapsed / 1024;
            ScaleSpeedSample(speed);
            ++m_nSampleCounter;
            int spacing = std::max(m_chart.m_nPixelsPerSample, 1);
            RECT client;
            GetClientRect(&client);
            // Packs the chart more tightly once its samples fill three quarters of the dialog's
            // width. At 400 pixels the spacing drops from 10 to 5 after 30 samples, to 2 after 60
            // and to 1 after 150.
            if (spacing > 1 && m_nSampleCounter >= static_cast<int>(RectWidth(client) * 0.75) / spacing) {
                m_chart.m_nPixelsPerSample = spacing == 10 ? 5 : spacing == 5 ? 2 : 1;
                // Points already drawn still have the old spacing, so the chart is built anew.
                m_chart.Rebuild(true);
            }
            m_speedSample[0] = speed;
            m_chart.AddSample({m_speedSample[0], m_speedSample[1]}, true, true, true);
        }
    } else {
        m_nSampleCounter = 0;
    }
    m_lastDone = done;
    m_lastSampleTime = seconds;
}

// Cancel and close are kept from the base class, whose default handling of IDCANCEL would end the
// dialog while tasks still run. A null result is accepted for the messages handled here.
BOOL CVRXTaskProgressDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_TIMER && wParam == kStepTimer) {
        OnStepTimer();
        if (result)
            *result = 0;
        return TRUE;
    }
    // Cancel, Escape and the close box.
    if ((message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDCANCEL) || message == WM_CLOSE) {
        OnCancelOrClose();
        if (result)
            *result = 0;
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDC_SAVE_LOG) {
        OnSaveLog();
        if (result)
            *result = 0;
        return TRUE;
    }
    return CVRXResizeableDialog::OnWndMsg(message, wParam, lParam, result);
}
