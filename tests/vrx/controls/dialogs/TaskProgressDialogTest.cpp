/*
 * Tests the dialog that runs tasks on a worker thread and shows their progress, log and speed
 * chart. Small tasks stand for the possible outcomes: a real burn to an image file, a wait until
 * cancelled, an immediate failure and a quick success. Most tests open the dialog through
 * openDialog, wait for or force the end of the run, and press the one button that cancels a
 * running job and closes a finished one. The owner window counts the closing message and carries
 * the percentage in its title. Since the worker's results reach the window through the UI thread,
 * the tests pump messages or poll before they look.
 */
#include "vrx/controls/VRXTaskProgressDialog.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/UiDispatcher.h"
#include "vrx/DeviceChangeHandler.h"
#include "vrx/VRXImages.h"
#include "vrx/VRXWaitCursor.h"
#include "vrx/discdevice/Devices.h"
#include "vrx/discdevice/FileTree.h"

#include "platform/discdevice/DiscFixtures.h"

#include "ControlHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Dravix;
using namespace discfixtures;

namespace {

// The form that opens the dialog: counts the end-of-run messages.
struct Owner : CWnd {
    // The window text matters as well: the dialog puts the percentage in front of it and must
    // restore it.
    Owner() { CreateEx(0, "VRXTestOwner", "Grabar disco de datos", WS_POPUP | WS_CAPTION, RECT{30, 30, 330, 130}, nullptr, 0); }
    // Counts the message and still passes it on, so the base class handles it as usual.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_TASK_PROGRESS_CLOSED)
            ++closed;
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    int closed = 0;
};

// Writes a folder's contents as a data disc to the image writer.
class BurnTreeTask : public DravixTask {
public:
    // The tree is given this task and its abort context, the same pair that Run passes on for the
    // drive.
    BurnTreeTask(const std::string& source, const DeviceAddress& target) : m_tree(this, &GetAbortContext()), m_target(target)
    {
        m_tree.Create(1, 0, 0, 1, false);
        // Adds just the top level of the folder; a directory goes in as one item, and the burn
        // test finds its deeper files on the disc.
        for (const auto& entry : std::filesystem::directory_iterator(source))
            m_tree.AddItem(entry.path().string(), entry.path().filename().string(), nullptr, 2);
    }
    HRESULT Run() override
    {
        Report("Grabando la compilación", VRX::ReportInformation);
        // The holder keeps the drive for the length of the run and gives it up on each way out of
        // the function.
        GrabberHolder holder;
        if (!theDevices().GetGrabber(m_target, holder, this, &GetAbortContext()))
            return E_FAIL;
        return holder->BurnTreeTrackAtOnce(m_tree, 1, 0, 0, 1, 5) ? S_OK : E_FAIL;
    }
    // Turns the blocks written into a percentage, for example 50 of 200 into 25.
    void OnWriteProgress(int64_t done, int64_t total) override { ReportProgress(double(done) * 100.0 / double(total), 0); }

private:
    FileTree m_tree;
    DeviceAddress m_target;
};

// Runs until cancelled, or fails at once.
class WaitTask : public DravixTask {
public:
    // S_OK selects the wait for a cancel; another value is returned from Run at once.
    explicit WaitTask(HRESULT result = S_OK) : m_result(result) {}
    HRESULT Run() override
    {
        while (m_result == S_OK && !IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Leaving the loop with S_OK means that the task was cancelled, so it reports that state
        // rather than success.
        return m_result == S_OK ? VRX::TASK_STATE_CANCELLED : m_result;
    }

private:
    HRESULT m_result;
};

// Reports one line and succeeds.
class ReportTask : public DravixTask {
public:
    HRESULT Run() override
    {
        Report("Leyendo las pistas", VRX::ReportInformation);
        return S_OK;
    }
};

// The dialog run modally; act gets it once its run has ended.
struct ModalDialog : CVRXTaskProgressDialog {
    using CVRXTaskProgressDialog::CVRXTaskProgressDialog;
    std::function<void(ModalDialog&)> act;
    // The work is queued because the modal loop is not running yet at this point. Once it runs,
    // the queued call waits for the tasks to end and then calls act; if they do not end in time,
    // the dialog closes with -2, so DoModal returns instead of blocking the test.
    BOOL OnInitDialog() override
    {
        BOOL r = CVRXTaskProgressDialog::OnInitDialog();
        wxTheApp->CallAfter([this] {
            if (!waitFor([this] { return GetRunState() != Running; }))
                return EndDialog(-2);
            act(*this);
        });
        return r;
    }
};

// Replaces the message box for its lifetime: it records each question and returns the answer set
// at that moment. The hook refers to this object, so the tests declare it before the dialogs and
// the destructor removes the hook.
struct Questions {
    Questions()
    {
        VRX::SetTaskMessageBox([this](HWND, const std::string& text, UINT) {
            asked.push_back(text);
            return answer;
        });
    }
    ~Questions() { VRX::SetTaskMessageBox({}); }
    std::vector<std::string> asked;
    int answer = IDYES;
};

// Shown unless `show` is false (the tests under ThreadSanitizer: showing a
// window starts the toolkit's placement threads, which the sanitizer cannot
// follow).
std::unique_ptr<CVRXTaskProgressDialog> openDialog(Owner& owner, VRX::Task* task, int weight = 100, bool show = true)
{
    RegisterFrameworkImages(); // the buttons' skin, as the application registers it
    auto dialog = std::make_unique<CVRXTaskProgressDialog>(&owner);
    dialog->m_bSingleTask = true;
    dialog->m_bNoHeader = true;
    dialog->SetTitle("Grabar disco");
    // Weights have to add up to 100 for the run to start, hence the default; a test passes 60 to
    // see the refusal.
    dialog->AddTask(task, weight, "Grabar", "Grabar disco");
    // The tasks start with the window, so when this returns the worker may already be running or
    // even have finished.
    EXPECT_TRUE(dialog->CreateModeless());
    if (show)
        dialog->ShowWindow(SW_SHOW);
    return dialog;
}

// Column 2 holds the message text of a log row.
std::string logText(CVRXTaskProgressDialog& d, int row)
{
    char text[256];
    LVITEMA item{LVIF_TEXT, row, 2, 0, 0, text, sizeof text};
    d.Log().SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

// The same command cancels while the run goes on and closes the dialog after it; the message is
// sent, so its handler has finished when this returns.
void press(CVRXTaskProgressDialog& d)
{
    d.SendMessage(WM_COMMAND, IDCANCEL, 0);
}

} // namespace

TEST(TaskProgressDialog, RunsARealJobAndHandsTheEndBackAfterClose)
{
    TempDir dir;
    MakeDataTree(dir.file("src"));
    WriteFile(dir.file("src/pistas.bin"), std::string(48u << 20, 'm')); // enough for many write events
    // The image file takes the place of a disc in a writer. The rescan has to follow, so that the
    // device list knows the drive the task asks for.
    UseImageDrives("noscan;writer:" + dir.file("disc.iso"));
    theDevices().Rescan();
    Owner owner;
    owner.ShowWindow(SW_SHOW);
    auto dialog = openDialog(owner, new BurnTreeTask(dir.file("src"), DeviceAddress{1, 0, 0, 0}));
    EXPECT_EQ(theTaskProgressDialogs.size(), 1u);
    ASSERT_TRUE(waitFor([&] { return dialog->GetRunState() != CVRXTaskProgressDialog::Running; }, 60000));
    // The run state changes before the last posted updates are drawn, so some time is given to
    // them.
    pump(300);
    RECT client;
    dialog->GetClientRect(&client);
    // The check accepts any picture; the call is there for the image file it leaves behind.
    ScreenShotOfClient(dialog->m_hWnd, RectWidth(client), RectHeight(client), artifactPath("task-progress.png"),
                       [](const wxImage&) { return true; });

    EXPECT_EQ(dialog->GetRunState(), CVRXTaskProgressDialog::Done);
    EXPECT_EQ(dialog->CancelButton().GetWindowText(), "&Cerrar");
    // The bar counts in hundredths of a percent, so 10000 is the same as the text 100 %.
    EXPECT_EQ(dialog->TotalBar().GetPos(), 10000);
    EXPECT_EQ(dialog->TotalBar().GetWindowText(), "100 %");
    EXPECT_EQ(owner.GetWindowText(), "(100%) Grabar disco de datos");
    LRESULT rows = dialog->Log().SendMessage(LVM_GETITEMCOUNT);
    // At least the start line, the task's own line and the completion line; the row indices below
    // rely on this.
    ASSERT_GE(rows, 3);
    EXPECT_EQ(logText(*dialog, 1), "Grabando la compilación") << "the task's own line after the start line";
    EXPECT_NE(logText(*dialog, static_cast<int>(rows) - 1).find("Completado"), std::string::npos);
    EXPECT_FALSE(dialog->Chart().GetSeries(0).samples.empty()) << "the speed chart moved";

    // Time for a closing message sent too early to arrive, so that the zero means something.
    pump(200);
    EXPECT_EQ(owner.closed, 0) << "nothing before Close";
    press(*dialog);
    ASSERT_TRUE(waitFor([&] { return owner.closed == 1; }));
    std::set<std::string> paths = XorrisoPaths(dir.file("disc.iso"));
    EXPECT_TRUE(paths.count("a/b/c/deep.txt"));
    EXPECT_TRUE(paths.count("Canción ñandú été.txt"));
    dialog.reset();
    EXPECT_TRUE(theTaskProgressDialogs.empty());
    // Destroying the dialog takes the percentage out of the owner's title.
    EXPECT_EQ(owner.GetWindowText(), "Grabar disco de datos");
}

TEST(TaskProgressDialog, CancelAsksOnceThenCloses)
{
    Questions questions;
    Owner owner;
    auto dialog = openDialog(owner, new WaitTask);
    // Declining leaves the run going, so the second press asks again; that makes two questions in
    // all.
    questions.answer = IDNO;
    press(*dialog);
    EXPECT_EQ(dialog->GetRunState(), CVRXTaskProgressDialog::Running);
    questions.answer = IDYES;
    press(*dialog);
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(questions.asked[1], "¿Realmente desea cancelar el proceso actual");
    // Checked without waiting: the confirmed press returns after the run has ended.
    EXPECT_EQ(dialog->GetRunState(), CVRXTaskProgressDialog::Cancelled);
    EXPECT_EQ(dialog->CancelButton().GetWindowText(), "&Cerrar");
    press(*dialog);
    EXPECT_EQ(questions.asked.size(), 2u) << "a finished run is not asked about";
    EXPECT_TRUE(waitFor([&] { return owner.closed == 1; }));
}

// Takes a while to stop once cancelled, as a drive finishing a write does.
class SlowStopTask : public DravixTask {
public:
    HRESULT Run() override
    {
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Set just before returning and read by the UI thread, hence atomic.
        stopped = true;
        return VRX::TASK_STATE_CANCELLED;
    }
    std::atomic<bool> stopped{false};
};

TEST(TaskProgressDialog, AConfirmedCancelShowsTheBusyPointerUntilTheWorkerStops)
{
    Questions questions;
    Owner owner;
    // The raw pointer is kept to read the flag while the dialog is still alive.
    auto* task = new SlowStopTask;
    auto dialog = openDialog(owner, task);
    // Each change of the pointer, with whether the worker had stopped then.
    std::vector<std::pair<bool, bool>> pointer;
    CVRXWaitCursor::SetHook([&](bool busy) { pointer.emplace_back(busy, task->stopped.load()); });
    press(*dialog);
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    CVRXWaitCursor::SetHook({});
    // Exactly two changes are expected: busy while the worker still runs, and normal again once it
    // has stopped.
    EXPECT_EQ(pointer, (std::vector<std::pair<bool, bool>>{{true, false}, {false, true}}));
    EXPECT_EQ(dialog->GetRunState(), CVRXTaskProgressDialog::Cancelled);
}

TEST(TaskProgressDialog, WeightsNotAddingUpCannotStartAndAFailedTaskEndsFailed)
{
    Questions questions;
    Owner owner;
    // A total weight of 60 is not 100: the dialog shows its message and closes by itself, so the
    // owner is told without a press.
    auto bad = openDialog(owner, new WaitTask, 60);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0], "Can't start tasks");
    EXPECT_TRUE(waitFor([&] { return owner.closed == 1; }));

    auto failing = openDialog(owner, new WaitTask(E_FAIL));
    ASSERT_TRUE(waitFor([&] { return failing->GetRunState() != CVRXTaskProgressDialog::Running; }));
    // Handles what the worker posted at its end, so that the button has its final text.
    ui::DispatchPending();
    EXPECT_EQ(failing->GetRunState(), CVRXTaskProgressDialog::Failed);
    EXPECT_EQ(failing->CancelButton().GetWindowText(), "&Cerrar");
    press(*failing);
    // The count goes on from the first dialog, so this one brings it to 2; the failed run closed
    // without a question.
    EXPECT_TRUE(waitFor([&] { return owner.closed == 2; }));
    EXPECT_EQ(questions.asked.size(), 1u);
}

TEST(TaskProgressDialog, WriteSamplesOnAScriptedClock)
{
    Owner owner;
    auto dialog = openDialog(owner, new WaitTask);
    RECT client;
    dialog->GetClientRect(&client);
    // The chart uses three quarters of the client width for samples; the spacing checks below are
    // computed from it, so they hold for other widths too.
    const int usable = static_cast<int>(RectWidth(client) * 0.75); // 400 pixels: 300
    CVRXChartWnd& chart = dialog->Chart();

    // Medium 5 (DVD-R): 1x is 1385 KB/s. One block of 2048 bytes per count.
    const double perSecondAt1x = 1385.0 * 1024 / 2048;
    dialog->AddWriteSample(1000, 10.0, 5);
    EXPECT_TRUE(chart.GetSeries(0).samples.empty()) << "the first sample only records";
    dialog->AddWriteSample(1000, 11.0, 5);
    EXPECT_TRUE(chart.GetSeries(0).samples.empty()) << "no growth draws nothing";
    // Speed comes from the growth between two samples: 2354 more blocks in one second is 2354 /
    // 692.5, about 3.4x.
    dialog->AddWriteSample(1000 + int64_t(3.4 * perSecondAt1x), 12.0, 5);
    ASSERT_EQ(chart.GetSeries(0).samples.size(), 1u);
    EXPECT_EQ(chart.GetUnitText(), "DVD x");
    EXPECT_NEAR(chart.GetSeries(0).samples.back(), 3.4, 0.01);
    EXPECT_DOUBLE_EQ(chart.GetSeries(0).upper, 5);
    int64_t done = 1000 + int64_t(3.4 * perSecondAt1x);
    // A slower sample, 2.1x, which must not bring the upper bound of 5 down again.
    done += int64_t(2.1 * perSecondAt1x);
    dialog->AddWriteSample(done, 13.0, 5);
    EXPECT_DOUBLE_EQ(chart.GetSeries(0).upper, 5) << "the bound only grows";
    size_t stored = chart.GetSeries(0).samples.size();
    // Without elapsed time there is no speed to compute, so the sample is not stored although the
    // count grew.
    dialog->AddWriteSample(done + 100, 13.0, 5); // no time passed
    EXPECT_EQ(chart.GetSeries(0).samples.size(), stored);

    // The spacing drops once the samples fill three quarters of the width:
    // at 400 pixels 10 until sample 30, 5 until 60, 2 until 150, then 1.
    std::map<int, int> spacingAt;
    double t = 13.0;
    // Each round is one second with 500 more blocks, so it adds one sample; the map keeps the
    // spacing seen at each count.
    while (dialog->GetSampleCounter() < usable / 2 + 10) {
        done += 500, t += 1;
        dialog->AddWriteSample(done, t, 5);
        spacingAt[dialog->GetSampleCounter()] = chart.m_nPixelsPerSample;
    }
    // With 300 usable pixels, 29 samples at 10 still fit, and the 30th fills the space and drops
    // the spacing to 5. In the same way 60 at 5 and 150 at 2 make 300.
    EXPECT_EQ(spacingAt[usable / 10 - 1], 10);
    EXPECT_EQ(spacingAt[usable / 10], 5);
    EXPECT_EQ(spacingAt[usable / 5 - 1], 5);
    EXPECT_EQ(spacingAt[usable / 5], 2);
    EXPECT_EQ(spacingAt[usable / 2 - 1], 2);
    EXPECT_EQ(spacingAt[usable / 2], 1);
    EXPECT_EQ(spacingAt[usable / 2 + 10], 1);

    // Another dialog: a CD medium, its own counter.
    Owner other;
    auto cd = openDialog(other, new WaitTask);
    EXPECT_EQ(cd->GetSampleCounter(), 0);
    // The first call records a starting point and the second makes a sample, so the counter ends
    // at 1.
    cd->AddWriteSample(10, 1.0, 17);
    cd->AddWriteSample(100, 2.0, 17);
    EXPECT_EQ(cd->Chart().GetUnitText(), "CD x");
    EXPECT_EQ(cd->GetSampleCounter(), 1);
}

TEST(TaskProgressDialog, EstimatedStepCountsTowardsNinetyNine)
{
    Owner owner;
    auto dialog = openDialog(owner, new WaitTask);
    // The estimate applies to a task in progress, so the worker must have reached it first.
    ASSERT_TRUE(waitFor([&] { return dialog->GetCurrentTask() != nullptr; }));
    // Ten seconds are expected, so each tick of the timer is worth 10 percent.
    dialog->OnEstimatedStep(10);
    ui::DispatchPending();
    std::vector<std::string> shown;
    for (int second = 0; second < 12; ++second) {
        // The tick is sent by hand, so the test does not wait out real seconds.
        dialog->SendMessage(WM_TIMER, CVRXTaskProgressDialog::kStepTimer);
        // Waits for the text to change from the one before. From the eleventh tick on it accepts
        // the same text, because the display then rests at 99 %.
        ASSERT_TRUE(waitFor([&] { ui::DispatchPending(); return dialog->TotalBar().GetWindowText() != (shown.empty() ? "0 %" : shown.back()) || second >= 10; }));
        shown.push_back(dialog->TotalBar().GetWindowText());
    }
    EXPECT_EQ(shown[0], "10 %");
    EXPECT_EQ(shown[8], "90 %");
    // The tenth tick would reach 100 %, but an estimate stops at 99 until the task really ends.
    EXPECT_EQ(shown[9], "99 %");
    EXPECT_EQ(shown[11], "99 %");
}

TEST(TaskProgressDialog, DeviceChangesAreIgnoredWhileADialogExists)
{
    struct Watcher : DeviceChangeObserver {
        int arrivals = 0;
        void OnMediaArrival(const std::string&) override { ++arrivals; }
    } watcher;
    CVRXDeviceChangeHandler handler;
    Subscription watching = handler.AddObserver(watcher);
    // The handler asks this function whether a dialog exists, so it needs no knowledge of the
    // dialogs themselves.
    handler.SetProgressDialogsExist(&TaskProgressDialogsExist);
    DEV_BROADCAST_VOLUME volume = MakeVolumeHeader("/dev/sr0", dbt::DBTF_MEDIA);
    {
        // The block ends the dialog's life before the second notice is sent; the same message is
        // then passed on to the watcher.
        Owner owner;
        auto dialog = openDialog(owner, new WaitTask);
        handler.OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
        EXPECT_EQ(watcher.arrivals, 0);
    }
    handler.OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(watcher.arrivals, 1);
}

TEST(TaskProgressDialog, AModalRunSavesItsLogAndClosesWithOk)
{
    TempDir dir;
    Owner owner;
    ModalDialog dialog(&owner);
    dialog.m_bSingleTask = true;
    dialog.m_bNoHeader = true;
    dialog.AddTask(new ReportTask, 100, "Copiar", "Copiar disco");
    std::string chosen = dir.file("registro");
    FileDialogRequest asked;
    // Answers the save chooser without a window and keeps the request, so its settings can be
    // checked afterwards.
    ui::SetFileDialogHook([&](ui::FileDialogDriver& chooser) {
        asked = chooser.Request();
        chooser.Choose(chosen);
    });
    LRESULT rows = 0;
    // Runs inside DoModal once the task has ended. The rows are counted first, then the log is
    // saved, and the final press closes the dialog, which lets DoModal return.
    dialog.act = [&](ModalDialog& d) {
        rows = d.Log().SendMessage(LVM_GETITEMCOUNT);
        d.SendMessage(WM_COMMAND, CVRXTaskProgressDialog::IDC_SAVE_LOG, 0);
        press(d);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ui::SetFileDialogHook({});
    EXPECT_EQ(dialog.GetRunState(), CVRXTaskProgressDialog::Done);
    EXPECT_FALSE(asked.mustExist) << "a save chooser";
    EXPECT_EQ(asked.filter, "Log Files|*.log||");

    std::ifstream saved(chosen + ".log");
    ASSERT_TRUE(saved) << "the default extension is added";
    std::vector<std::string> lines;
    for (std::string line; std::getline(saved, line);)
        lines.push_back(line);
    ASSERT_EQ(static_cast<LRESULT>(lines.size()), rows) << "one line per log entry";
    // The text with its leading space is 19 bytes, so a length over 20 shows that something else,
    // such as the time, stands before it.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.size() > 20 && l.ends_with(" Leyendo las pistas"); }),
              lines.end());
}

// The worker reports the overall progress far faster than the window draws
// while the UI thread shows it: every report is taken whole, and the last
// one is what stays on show.
TEST(TaskProgressDialogRace, ProgressReportedOnAWorkerWhileTheWindowShowsItEndsAtTheLast)
{
    Owner owner;
    auto dialog = openDialog(owner, new WaitTask, 100, false);
    // Progress is reported for a current task, so the worker thread of the test starts after the
    // dialog has one.
    ASSERT_TRUE(waitFor([&] { return dialog->GetCurrentTask() != nullptr; }));
    std::atomic<bool> reported{false};
    std::thread worker([&] {
        for (int step = 1; step <= 2000; ++step) {
            CVRXTime left;
            // The seconds left are split by hand: step 1 leaves 1999, which is 33 minutes and 19
            // seconds.
            left.SetSpan(0, 0, (2000 - step) / 60, (2000 - step) % 60, 0);
            // The first value is for the task and the second for the whole run; step 2000 gives 50
            // and 100.
            dialog->OnOverallProgress(step / 40.0, step / 20.0, left);
        }
        reported = true;
    });
    // The wait keeps the UI thread handling messages while the reports come in. Its result is
    // checked after the join, because leaving the test with a thread still joinable would end the
    // process.
    const bool inTime = waitFor([&] { return reported.load(); }, 60000);
    worker.join();
    EXPECT_TRUE(inTime);
    // The last report may still be waiting to be shown when the worker is done, so the text is
    // polled.
    EXPECT_TRUE(waitFor([&] { return dialog->TotalBar().GetWindowText() == "100 %"; }))
        << dialog->TotalBar().GetWindowText();
    EXPECT_EQ(dialog->TaskBar().GetWindowText(), "50 %");
    EXPECT_EQ(owner.GetWindowText(), "(100%) Grabar disco de datos");
}
