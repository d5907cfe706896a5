/*
 * Runs a task manager on its worker thread and checks order, progress, log, outcome, cancelling
 * and destruction. Most tests follow one path: tasks are added with weights that make up 100,
 * Start launches the worker, WaitForCompletion returns 0 at the end, and the recorded hook calls
 * and log lines are compared. Hooks come from the worker while the test thread often plays the UI
 * thread, so recorded state is atomic, locked, or read only after the wait. The later tests let
 * the manager go while its worker is still busy.
 */
#include "vrx/VRXTaskManager.h"

#include "platform/com/Apartment.h"
#include "platform/com/Unknown.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/Sync.h"
#include "support/FailingCommit.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace VRX;

namespace {

// A task whose Run is given by the test.
class FnTask : public Task {
public:
    // The list behind order has no lock. The tasks of one manager run one after another on its
    // worker, and the tests read the list only after the wait has returned.
    explicit FnTask(std::function<HRESULT(FnTask&)> run, std::vector<std::string>* order = nullptr)
        : m_run(std::move(run)), m_order(order) {}
    HRESULT Run() override
    {
        if (m_order)
            m_order->push_back(GetName());
        return m_run(*this);
    }
    // Only counts and answers 7, a number the test can recognise when the manager passes it on.
    // The running body learns of the request through IsCancelled, not through this method.
    int Cancel() override
    {
        ++cancelCalls;
        return 7;
    }
    std::atomic<int> cancelCalls{0};

private:
    std::function<HRESULT(FnTask&)> m_run;
    std::vector<std::string>* m_order;
};

struct Progress {
    double task, overall;
    LONGLONG remaining;
};

// Keeps what the hooks report. They are called while the test thread may be looking on, hence the
// atomics and the mutex around progress; the tests read that list without the lock once the run
// has ended.
class RecordingManager : public TaskManager {
public:
    RecordingManager() : TaskManager(nullptr, "TestManager") {}
    // The run is stopped here and not left to the base class, because the members below are
    // destroyed before the base destructor starts, and a worker still running would write into
    // them.
    ~RecordingManager() override { StopRun(); }
    void OnOverallProgress(double task, double overall, CVRXTime remaining) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back({task, overall, remaining.GetValue()});
    }
    void OnAllDone() override { ++allDone; }
    void OnTaskCancelled(int n) override { cancelled = n; }
    void OnTaskFailed(int n, HRESULT hr) override
    {
        failed = n;
        failedHr = hr;
    }
    // Joins kind and text of each log line, so one comparison covers both: a warning "halfway"
    // becomes "3 halfway".
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const ReportEntry& e : GetLog())
            texts.push_back(std::to_string(e.nKind) + " " + e.text);
        return texts;
    }
    std::mutex mutex;
    std::vector<Progress> progress;
    // Tasks are numbered from 1 in these hooks, so a 0 in cancelled or failed means that the hook
    // was not called.
    std::atomic<int> allDone{0}, cancelled{0}, failed{0};
    std::atomic<HRESULT> failedHr{0};
};

// Counts its deletion.
struct CountedTask : FnTask {
    CountedTask(std::function<HRESULT(FnTask&)> run, std::atomic<int>& deleted)
        : FnTask(std::move(run)), m_deleted(deleted) {}
    ~CountedTask() override { ++m_deleted; }
    // The counter must outlive the task. The tests keep theirs static, since a task can live on
    // after the block of its manager.
    std::atomic<int>& m_deleted;
};

HRESULT Returns(HRESULT hr, FnTask&)
{
    return hr;
}

TEST(VRXTaskManager, WeightedTasksRunInOrderWithOverallProgress)
{
    RecordingManager manager;
    std::vector<std::string> order;
    // AddTask takes over the task and the manager deletes it, so there is no delete here. The
    // pointers stay usable while the manager lives.
    auto* first = new FnTask([](FnTask& t) { t.ReportProgress(50, 0); return S_OK; }, &order);
    auto* second = new FnTask(
        [](FnTask& t) {
            Sleep(50);
            t.ReportProgress(50, 0);
            t.Report("halfway", ReportWarning);
            return S_OK;
        },
        &order);
    // The weights 40 and 60 have to add up to 100, otherwise Start refuses.
    ASSERT_EQ(manager.AddTask(first, 40, "Uno", "primera"), S_OK);
    ASSERT_EQ(manager.AddTask(second, 60, "Dos", "segunda"), S_OK);
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(10000), 0);

    EXPECT_EQ(order, (std::vector<std::string>{"Uno", "Dos"}));
    EXPECT_EQ(first->GetState(), S_OK);
    EXPECT_EQ(manager.allDone, 1);
    EXPECT_EQ(manager.GetExitCode(), 0u);
    EXPECT_EQ(manager.GetCurrentTask(), nullptr);
    std::vector<double> overall;
    for (const Progress& p : manager.progress)
        overall.push_back(p.overall);
    // Half of the first weight gives 20 and its end 40; half of the second gives 40 + 30 = 70 and
    // its end 100. The last 100 comes with the end of the run.
    EXPECT_EQ(overall, (std::vector<double>{20, 40, 70, 100, 100}));
    // At 70 % after at least 50 ms the estimate is positive; at the end it is 0.
    EXPECT_GT(manager.progress[2].remaining, 0);
    EXPECT_NEAR(manager.progress[2].task, 50, 1e-9);
    EXPECT_EQ(manager.progress.back().remaining, 0);
    EXPECT_EQ(manager.Texts(), (std::vector<std::string>{"1 Iniciando Uno: primera", "4 ¡Uno Completado!",
                                                         "1 Iniciando Dos: segunda", "3 halfway",
                                                         "4 ¡Dos Completado!"}));
    // The task's own report is in its own log too.
    ASSERT_EQ(second->GetLog().size(), 1u);

    // A second run puts the tasks back in the queue and logs again.
    ASSERT_EQ(manager.Start(), S_OK);
    // The log is not emptied by Start, so the five lines of the second run follow the five of the
    // first.
    ASSERT_EQ(manager.WaitForCompletion(10000), 0);
    EXPECT_EQ(manager.allDone, 2);
    EXPECT_EQ(manager.Texts().size(), 10u);
}

// A task of four passes going through (pass, percent) steps; pass 0 keeps
// the current one.
class PassTask : public Task {
public:
    // Sets the pass count in the constructor, so it is known before the first report divides the
    // weight by it.
    explicit PassTask(std::vector<std::pair<int, double>> steps) : m_steps(std::move(steps)) { m_nPassCount = 4; }
    HRESULT Run() override
    {
        for (auto [pass, percent] : m_steps) {
            // Set ahead of the report, since the progress is worked out from the pass that is
            // current at that moment.
            if (pass)
                m_nCurrentPass = pass;
            ReportProgress(percent, 0);
        }
        return S_OK;
    }

private:
    std::vector<std::pair<int, double>> m_steps;
};

TEST(VRXTaskManager, PassesShareTheTaskWeightAndOverallNeverGoesBack)
{
    RecordingManager manager;
    manager.AddTask(new FnTask([](FnTask& t) { t.ReportProgress(50, 0); return S_OK; }), 40, "", "");
    // Back to pass 1 at 10 %, a pass beyond the count, back to pass 3 where
    // it ends: its completion still fills its whole weight.
    manager.AddTask(new PassTask({{0, 0}, {1, 50}, {2, 0}, {2, 100}, {1, 10}, {7, 20}, {3, 50}}), 60, "", "");
    // Twice: Start puts the current pass back to 1 and forgets the highest value.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // Touched without the lock: no worker is running between two runs.
        manager.progress.clear();
        ASSERT_EQ(manager.Start(), S_OK);
        ASSERT_EQ(manager.WaitForCompletion(10000), 0);
        std::vector<double> overall, task;
        for (const Progress& p : manager.progress) {
            overall.push_back(p.overall);
            task.push_back(p.task);
        }
        // Each pass is worth 60 / 4 = 15 on top of the 40 already done. Pass 1 at 50 % gives 47.5,
        // pass 2 from 0 to 100 % gives 55 and 70. Pass 1 at 10 % would give 41.5, so 70 stays.
        // Pass 7 counts as the fourth: 40 + 45 + 3 = 88. Pass 3 at 50 % would give 77.5, so 88
        // stays until the task ends.
        EXPECT_THAT(overall, testing::Pointwise(testing::DoubleNear(1e-9),
                                                std::vector<double>{20, 40, 40, 47.5, 55, 70, 70, 88, 88, 100, 100}));
        // The task's own figure is passed on as reported and may fall, here from 100 to 10; only
        // the overall one is held at its highest value.
        EXPECT_THAT(task, testing::Pointwise(testing::DoubleNear(1e-9),
                                             std::vector<double>{50, 100, 0, 50, 0, 100, 10, 20, 50, 100, 100}));
    }
}

TEST(VRXTaskManager, WorkerRunsInTheManagersComApartment)
{
    // A mode of -1 leaves the worker without COM, which shows as model -1 and as S_OK for the
    // first initialisation the task makes itself.
    struct Case {
        int mode;
        int model; // seen from the task, -1 for none
        HRESULT again; // a further initialisation in that model
    } cases[] = {
        {-1, -1, S_OK},
        {COINIT_MULTITHREADED, 0, S_FALSE},
        {COINIT_APARTMENTTHREADED, 2, S_FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TaskManager manager(nullptr, "ComManager", c.mode);
        // Starts at a value no case expects, so a task that never ran cannot pass.
        std::atomic<int> model{-5};
        std::atomic<HRESULT> again{E_FAIL}, otherModel{E_FAIL};
        manager.AddTask(new FnTask([&](FnTask&) {
                            model = com::ThreadModel();
                            // With no apartment on the thread either model would do; otherwise the
                            // model of the manager is repeated, which COM answers with S_FALSE.
                            DWORD same = c.mode == -1 ? COINIT_APARTMENTTHREADED : DWORD(c.mode);
                            again = CoInitializeEx(nullptr, same);
                            // The two models differ in this single bit, so flipping it asks for
                            // the other one, which a thread that already has a model must refuse.
                            otherModel = CoInitializeEx(nullptr, same ^ COINIT_APARTMENTTHREADED);
                            // Balances the first call only. An initialisation that failed must not
                            // be matched by CoUninitialize.
                            CoUninitialize();
                            return S_OK;
                        }),
                        100, "", "");
        ASSERT_EQ(manager.Start(), S_OK);
        ASSERT_EQ(manager.WaitForCompletion(10000), 0);
        EXPECT_EQ(model, c.model);
        EXPECT_EQ(again, c.again);
        EXPECT_EQ(otherModel, RPC_E_CHANGED_MODE);
    }
}

TEST(VRXTaskManager, RefusesBadSetUps)
{
    RecordingManager empty;
    // Without tasks there is nothing to run, and without a run there is nothing to wait for; the
    // second case has its own code, so it cannot be mistaken for a limit that passed.
    EXPECT_EQ(empty.Start(), E_FAIL);
    EXPECT_EQ(empty.WaitForCompletion(10), E_UNEXPECTED);

    RecordingManager manager;
    auto* a = new FnTask([](FnTask& t) { return Returns(S_OK, t); });
    auto* b = new FnTask([](FnTask& t) { return Returns(S_OK, t); });
    EXPECT_EQ(manager.AddTask(nullptr, 10, "x", ""), E_POINTER);
    EXPECT_EQ(manager.AddTask(a, 50, "a", ""), S_OK);
    // The manager owns its tasks, so the same pointer may stand in its list only once.
    EXPECT_EQ(manager.AddTask(a, 50, "a", ""), E_UNEXPECTED);
    // 50 + 49 makes 99. AddTask does not mind, as more tasks could follow; Start is where the
    // total is checked, and it refuses before any task changes state or any line is logged.
    EXPECT_EQ(manager.AddTask(b, 49, "b", ""), S_OK);
    EXPECT_EQ(manager.Start(), E_FAIL);
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(a->GetState(), TASK_STATE_QUEUED);
    EXPECT_TRUE(manager.GetLog().empty());
}

TEST(VRXTaskManager, OutcomeOfEachTaskDecidesTheRun)
{
    struct Case {
        const char* what;
        std::function<HRESULT(FnTask&)> second;
        const char* secondName;
        std::vector<std::string> texts;
        int failed;
        bool allDone;
        DWORD exitCode;
    };
    // The top bit is set, which makes the value negative and therefore a failure; the literal does
    // not fit a signed 32-bit number without the cast.
    const HRESULT fail = static_cast<HRESULT>(0x80070015);
    // Ending with errors is logged but does not stop the run: C follows and the exit code is 0. A
    // failing result or an exception stops it: C is not started, OnTaskFailed gets the number 2
    // and the exit code is 2. A task without a name writes no start or end line, and when it fails
    // "Tarea" takes the place of its name.
    std::vector<Case> cases = {
        {"with errors", [](FnTask&) { return TASK_STATE_WITH_ERRORS; }, "B",
         {"1 Iniciando B: d", "0 ¡B finalizado con errores! Por favor consulte el log para detalles.",
          "1 Iniciando C: d", "4 ¡C Completado!"},
         0, true, 0},
        {"failed", [fail](FnTask&) { return fail; }, "B", {"1 Iniciando B: d", "2 ¡B Fallo!"}, 2, false, 2},
        {"throws", [](FnTask&) -> HRESULT { throw std::runtime_error("boom"); }, "B",
         {"1 Iniciando B: d", "2 ¡B Fallo!"}, 2, false, 2},
        {"unnamed fails", [fail](FnTask&) { return fail; }, "", {"2 ¡Tarea Fallo!"}, 2, false, 2},
        {"unnamed ends", [](FnTask&) { return S_OK; }, "", {"1 Iniciando C: d", "4 ¡C Completado!"}, 0, true, 0},
    };
    for (const Case& c : cases) {
        RecordingManager manager;
        std::vector<std::string> order;
        auto* a = new FnTask([](FnTask&) { return S_OK; }, &order);
        auto* b = new FnTask(c.second, &order);
        auto* third = new FnTask([](FnTask&) { return S_OK; }, &order);
        manager.AddTask(a, 30, "", "d");
        manager.AddTask(b, 30, c.secondName, "d");
        manager.AddTask(third, 40, "C", "d");
        ASSERT_EQ(manager.Start(), S_OK);
        ASSERT_EQ(manager.WaitForCompletion(10000), 0);
        EXPECT_EQ(manager.Texts(), c.texts) << c.what;
        EXPECT_EQ(manager.failed, c.failed) << c.what;
        EXPECT_EQ(manager.allDone, c.allDone ? 1 : 0) << c.what;
        EXPECT_EQ(manager.GetExitCode(), c.exitCode) << c.what;
        // Counts the tasks that really ran: all three, or two when the second one ended the run.
        EXPECT_EQ(order.size(), c.allDone ? 3u : 2u) << c.what;
        if (c.failed) {
            // Holds for the exception as well, which has to be turned into a failure code on the
            // worker.
            EXPECT_LT(b->GetState(), 0) << c.what;
        }
    }
}

TEST(VRXTaskManager, CancelStopsTheRunningTask)
{
    struct Case {
        const char* what;
        std::function<HRESULT(FnTask&)> run;
        bool cancelled;
    };
    // All three bodies wait for the request and differ only in what they return. S_OK after a
    // request still counts as cancelled, while a failure code stays a failure.
    std::vector<Case> cases = {
        {"task checks the flag",
         [](FnTask& t) {
             while (!t.IsCancelled())
                 Sleep(1);
             return TASK_STATE_CANCELLED;
         },
         true},
        {"task ends normally after the request",
         [](FnTask& t) {
             while (!t.IsCancelled())
                 Sleep(1);
             return S_OK;
         },
         true},
        {"task fails after the request",
         [](FnTask& t) {
             while (!t.IsCancelled())
                 Sleep(1);
             return E_ABORT;
         },
         false},
    };
    for (const Case& c : cases) {
        RecordingManager manager;
        std::atomic<bool> started{false};
        auto* a = new FnTask([](FnTask&) { return S_OK; });
        auto* b = new FnTask([&, run = c.run](FnTask& t) {
            // Tells the test that B is the current task. A Cancel sent earlier could meet A or no
            // task at all and would not be answered with B's 7.
            started = true;
            return run(t);
        });
        auto* third = new FnTask([](FnTask&) { return S_OK; });
        manager.AddTask(a, 20, "A", "");
        manager.AddTask(b, 40, "B", "");
        manager.AddTask(third, 40, "C", "");
        ASSERT_EQ(manager.Start(), S_OK);
        // Gives the worker at least five seconds to reach B, then the check below fails instead of
        // the test hanging.
        for (int i = 0; i < 5000 && !started; ++i)
            Sleep(1);
        ASSERT_TRUE(started) << c.what;
        EXPECT_EQ(manager.Cancel(), 7) << c.what; // the running task's answer
        EXPECT_EQ(b->cancelCalls, 1);
        ASSERT_EQ(manager.WaitForCompletion(60000), 0) << c.what;
        EXPECT_EQ(manager.cancelled, c.cancelled ? 2 : 0) << c.what;
        EXPECT_EQ(manager.failed, c.cancelled ? 0 : 2) << c.what;
        EXPECT_EQ(manager.Texts().back(), c.cancelled ? "2 ¡ B Cancelado!" : "2 ¡B Fallo!") << c.what;
        // Whichever way B ended, the run stops there and C is not started.
        EXPECT_EQ(third->GetState(), TASK_STATE_QUEUED) << c.what;
        EXPECT_EQ(manager.allDone, 0);
    }
    RecordingManager idle;
    // With no task running nobody can give an answer, so the manager returns 1 of its own.
    EXPECT_EQ(idle.Cancel(), 1);
}

TEST(VRXTaskManager, WaitOnTheUiThreadKeepsDispatching)
{
    ui::SetUiThread();
    RecordingManager manager;
    std::atomic<int> ranOnUi{0};
    auto* task = new FnTask([&](FnTask&) {
        // Each Send waits until the UI thread has run the function, and that thread is the one
        // standing in WaitForCompletion. If the wait did not dispatch, worker and waiter would
        // block each other until the limit.
        for (int i = 0; i < 3; ++i)
            ui::Send([&] { ranOnUi += ui::IsUiThread() ? 1 : 0; });
        return S_OK;
    });
    manager.AddTask(task, 100, "UI", "");
    ASSERT_EQ(manager.Start(), S_OK);
    EXPECT_EQ(manager.WaitForCompletion(5000), 0);
    EXPECT_EQ(ranOnUi, 3);

    // A limit that passes without an end: 1.
    std::atomic<bool> release{false};
    auto* slow = new FnTask([&](FnTask&) {
        while (!release)
            Sleep(1);
        return S_OK;
    });
    RecordingManager waiting;
    waiting.AddTask(slow, 100, "", "");
    ASSERT_EQ(waiting.Start(), S_OK);
    // The task cannot end before release is set, so the 50 ms must run out. The run goes on
    // regardless, and the second wait sees it end with 0.
    EXPECT_EQ(waiting.WaitForCompletion(50), 1);
    release = true;
    EXPECT_EQ(waiting.WaitForCompletion(5000), 0);

    // Work that keeps arriving restarts the limit: four sends 400 ms apart
    // outlast a limit of 1000 ms.
    RecordingManager busy;
    busy.AddTask(new FnTask([](FnTask&) {
                     // Together the pauses take 1600 ms, more than the limit, but no single one
                     // reaches 1000 ms.
                     for (int i = 0; i < 4; ++i) {
                         Sleep(400);
                         ui::Send([] {});
                     }
                     return S_OK;
                 }),
                 100, "", "");
    ASSERT_EQ(busy.Start(), S_OK);
    EXPECT_EQ(busy.WaitForCompletion(1000), 0);
}

TEST(VRXTaskManager, HooksRunOutsideTheListenerLock)
{
    ui::SetUiThread();
    // Shows the progress on the UI thread and waits for it there.
    struct UiListener : ReportingObject {
        void OnProgress(double percent, double) override
        {
            // Set before the Send, so the test knows that the worker is inside the hook and about
            // to wait for the UI thread.
            inHook = true;
            ui::Send([this, percent] { shown = percent; });
        }
        std::atomic<bool> inHook{false};
        std::atomic<double> shown{0};
    } showing, added;
    // Declared after the two listeners and so destroyed before them: the task holds their
    // addresses and must be gone first.
    RecordingManager manager;
    auto* task = new FnTask([](FnTask& t) {
        t.ReportProgress(50, 0);
        return S_OK;
    });
    ASSERT_EQ(task->AddListener(&showing), S_OK);
    manager.AddTask(task, 100, "Barra", "");
    ASSERT_EQ(manager.Start(), S_OK);
    // This is the UI thread, and it sleeps without dispatching, so the worker stays held in the
    // hook while the next listener is added.
    for (int i = 0; i < 500 && !showing.inHook; ++i)
        Sleep(10);
    ASSERT_TRUE(showing.inHook);
    // The UI thread attaches another window while the worker's hook waits
    // for it: with the lock held across hooks this never returns.
    EXPECT_EQ(task->AddListener(&added), S_OK);
    EXPECT_EQ(manager.WaitForCompletion(5000), 0);
    EXPECT_EQ(showing.shown, 100); // the last one: the task ended
}

TEST(VRXTaskManager, TaskMessagesGoThroughTheInstalledBox)
{
    ui::SetUiThread();
    SetTaskMessageBox([](HWND, const std::string& text, UINT type) {
        // Gives 6 only when thread, text and type are all as expected, so the one answer below
        // checks all three.
        return ui::IsUiThread() && text == "¿Seguir?" && type == 4 ? 6 : 0;
    });
    RecordingManager manager;
    std::atomic<int> answer{0};
    manager.AddTask(new FnTask([&](FnTask& t) {
                        answer = t.ShowMessage("¿Seguir?", 4);
                        return S_OK;
                    }),
                    100, "", "");
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(5000), 0);
    EXPECT_EQ(answer, 6);
    // The box is set for the whole process and is taken out again here. Without one, ShowMessage
    // has nobody to ask and answers 2.
    SetTaskMessageBox(nullptr);
    EXPECT_EQ(manager.ShowMessage("x", 0), 2);
    // A task that was given to no manager. It lives on the stack, gets the same answer 2 and
    // regards itself as cancelled.
    FnTask orphan([](FnTask&) { return S_OK; });
    EXPECT_EQ(orphan.ShowMessage("x", 0), 2);
    EXPECT_TRUE(orphan.IsCancelled());
}

TEST(VRXTaskManager, SavesItsLog)
{
    setenv("LC_ALL", "C", 1);
    TempDir dir;
    RecordingManager manager;
    manager.AddTask(new FnTask([](FnTask&) { return S_OK; }), 100, "Grabar", "disco");
    ASSERT_EQ(manager.Start(), S_OK);
    ASSERT_EQ(manager.WaitForCompletion(5000), 0);
    std::string path = dir.file("run.log");
    ASSERT_TRUE(manager.SaveLog(path));
    std::string text = ReadWholeFile(path);
    // One line for the start of the task and one for its end.
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // "yyyy-MM-dd HH:mm:ss text"
    EXPECT_EQ(text.substr(19, 22), " Iniciando Grabar: dis");
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[13], ':');
    // From the line break it is 1 to the next line, 19 for the date and time and 1 for the space,
    // which makes 21.
    EXPECT_EQ(text.substr(text.find('\n') + 21), "¡Grabar Completado!\n");
    EXPECT_FALSE(manager.SaveLog(""));
    EXPECT_FALSE(manager.SaveLog(dir.file("missing/run.log")));
    // The two refused saves must not have touched the file written before.
    EXPECT_EQ(ReadWholeFile(path), text);
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        // Makes one step of the commit fail for this pass of the loop. The single attempt counted
        // below shows that the failing step was reached and not tried again.
        FailingCommit failing(step);
        EXPECT_FALSE(manager.SaveLog(path));
        EXPECT_EQ(1, failing.Attempts());
        EXPECT_TRUE(KeptWhole(path, text)) << "a failed save keeps the log before it";
    }
    unsetenv("LC_ALL");
}

TEST(VRXTaskManager, ThreadThatDoesNotStopIsLeftDetached)
{
    // Static because the worker goes on using them after the block, and perhaps the test, has been
    // left; the lambda then needs no captures either.
    static std::atomic<bool> release{false};
    static std::atomic<bool> returned{false};
    static std::atomic<int> stuckDeleted{0}, queuedDeleted{0};
    {
        RecordingManager manager;
        manager.AddTask(new CountedTask(
                            [](FnTask& t) {
                                while (!release)
                                    Sleep(1);
                                t.ReportProgress(50, 0); // its manager is gone by now
                                returned = true;
                                return S_OK;
                            },
                            stuckDeleted),
                        60, "Atasco", "");
        manager.AddTask(new CountedTask([](FnTask&) { return S_OK; }, queuedDeleted), 40, "Cola", "");
        ASSERT_EQ(manager.Start(), S_OK);
        // Lets the worker get into the first task, so that the manager is destroyed while that
        // task is running.
        Sleep(20);
    }
    // The manager went while its worker still ran, held until the release.
    EXPECT_FALSE(returned) << "the manager waited for its worker";
    // The queued task goes with the manager; the one still running is left
    // to its thread.
    EXPECT_EQ(queuedDeleted, 1);
    EXPECT_EQ(stuckDeleted, 0);
    // Set only after the checks above, which need the worker still held in its loop.
    release = true;
    // Waits a second or a little more at least. The flag is set before Run returns, so the
    // deletion that comes later has its own wait.
    for (int i = 0; i < 500 && !returned; ++i)
        Sleep(2);
    EXPECT_TRUE(returned);
    // The worker deletes the task it was left with, without touching the destroyed manager.
    for (int i = 0; i < 500 && stuckDeleted == 0; ++i)
        Sleep(2);
    EXPECT_EQ(stuckDeleted, 1);
}

TEST(VRXTaskManager, ManagerWaitsForAWorkerBusyBetweenTasks)
{
    // The first task ignores the cancel for a while; the hook of its cancel
    // line then keeps the worker in the manager's code past both the wait
    // for the run and the wait for the worker to leave.
    static std::atomic<bool> hookRunning{false};
    static std::atomic<int> deleted{0}, secondRuns{0};
    struct SlowHookManager : RecordingManager {
        void OnReport(const ReportEntry& entry) override
        {
            // Only the line about the cancelled task is made slow; the other reports pass without
            // delay.
            if (entry.text.find("Cancelado") == std::string::npos)
                return;
            hookRunning = true;
            // If the manager were destroyed during this pause, the flag would still be true when
            // the test looks at it after the block.
            Sleep(3500);
            hookRunning = false;
        }
        // Needed besides the call in RecordingManager: once that destructor runs, the object is no
        // longer a SlowHookManager, and a report would miss the override above.
        ~SlowHookManager() override { StopRun(); }
    };
    {
        SlowHookManager manager;
        manager.AddTask(new CountedTask(
                            [](FnTask&) {
                                // Does not look at the request and returns S_OK later, which
                                // counts as cancelled and so leads to the slow report.
                                Sleep(300);
                                return S_OK;
                            },
                            deleted),
                        50, "Lenta", "");
        manager.AddTask(new CountedTask(
                            [](FnTask&) {
                                ++secondRuns;
                                return S_OK;
                            },
                            deleted),
                        50, "Siguiente", "");
        ASSERT_EQ(manager.Start(), S_OK);
        // The block may end only when the first task is current. Otherwise the manager could be
        // destroyed before there was a task to cancel.
        ASSERT_TRUE(WaitUntil([&] { return manager.GetCurrentTask() != nullptr; }));
    }
    // Gone only once the worker left it: no hook still runs, both tasks are
    // deleted with the manager, and the queued one never ran.
    EXPECT_FALSE(hookRunning);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(secondRuns, 0);
}

} // namespace
