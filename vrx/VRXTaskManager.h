// Long jobs as weighted tasks run in order on one worker thread: reports
// and progress go to the reporting object and its listeners, the manager
// turns each task's percentage into overall progress and a remaining-time
// estimate, and a run can be cancelled and waited for.
//
// Every hook (OnReport, OnProgress, OnOverallProgress, OnEstimatedStep...,
// OnAllDone, OnTaskCancelled, OnTaskFailed) runs on the worker thread; an
// override that touches a window goes through ui::Post or ui::Send.
#pragma once

#include "platform/ui/Messages.h"
#include "platform/win/WinTypes.h"
#include "vrx/VRXTime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// "¡%s Fallo!" and the name of a task without one.
constexpr UINT IDS_TASK_FAILED = 30232, IDS_TASK_NAME = 30233;

namespace VRX {

enum ReportKind : int {
    ReportFinishedWithErrors = 0,
    ReportInformation = 1,
    ReportErrorKind = 2,
    ReportWarning = 3,
    ReportCompleted = 4,
};

// Task states (the value a task's Run returns).
constexpr HRESULT TASK_STATE_QUEUED = 0x41303;
constexpr HRESULT TASK_STATE_RUNNING = 0x41301;
constexpr HRESULT TASK_STATE_CANCELLED = 0x41306;
constexpr HRESULT TASK_STATE_WITH_ERRORS = 1;

struct ReportEntry {
    int nKind = ReportInformation;
    CVRXTime time;
    std::string text;
};

class ReportingObject {
public:
    ReportingObject() = default;
    virtual ~ReportingObject() = default;
    ReportingObject(const ReportingObject&) = delete;
    ReportingObject& operator=(const ReportingObject&) = delete;

    virtual void OnReport(const ReportEntry&) {}
    virtual void OnProgress(double /*percent*/, double /*subPercent*/) {}
    virtual void OnEstimatedStep(int /*seconds*/) {}
    virtual void OnEstimatedStepEnd() {}
    virtual void OnAllDone() {}
    virtual void OnTaskCancelled(int /*taskNumber*/) {}
    virtual void OnTaskFailed(int /*taskNumber*/, HRESULT /*hr*/) {}

    // E_INVALIDARG when the listener is already there (or null).
    HRESULT AddListener(ReportingObject* listener);
    void Report(const std::string& text, ReportKind kind);
    void ReportId(UINT id, ReportKind kind);
    void ReportProgress(double percent, double subPercent);
    void ReportEstimatedStep(int seconds);
    void ReportEstimatedStepEnd();

    // Writes the log, one "<local date and time> <text>" line per entry, to
    // a temporary file renamed onto the name. False for an empty name (the
    // caller asks the user for one) or when the file cannot be written.
    BOOL SaveLog(const std::string& fileName) const;
    std::vector<ReportEntry> GetLog() const;

protected:
    // Drops every listener and waits up to the time for hooks already
    // called to return; false when one still runs.
    bool RemoveListeners(std::chrono::milliseconds wait);

private:
    // Calls the hook on this object and on a copy of the listener list,
    // outside the listener lock, so hooks may add listeners or wait for
    // the UI thread.
    template <typename Hook> void Notify(Hook hook);
    void AppendToLog(const ReportEntry& entry);

    mutable std::mutex m_logLock;
    std::vector<ReportEntry> m_log;
    std::mutex m_listenerLock;
    std::condition_variable m_hooksReturned;
    int m_hooksRunning = 0;
    std::vector<ReportingObject*> m_listeners;
    friend class TaskManager;
};

class Task;
class TaskManager;

// State shared by a manager's run and its tasks; outlives a manager whose
// worker had to be left running.
struct RunControl {
    std::atomic<bool> cancel{false};
    std::atomic<bool> abandoned{false};
    // The task a manager that gave up left running: its worker deletes it
    // once its Run returns.
    std::atomic<Task*> orphan{nullptr};
};

class Task : public ReportingObject {
public:
    Task() = default;
    ~Task() override = default;

    virtual HRESULT Run() = 0;
    // Asks the running task to stop; the base does nothing and returns 0.
    virtual int Cancel() { return 0; }
    virtual int ShowMessageId(UINT id, UINT type);
    virtual int ShowMessage(const std::string& text, UINT type);

    // The manager's cancel flag; TRUE without a manager.
    BOOL IsCancelled() const;

    HRESULT GetState() const { return m_hrState; }
    int GetWeight() const { return m_nWeight; }
    const std::string& GetName() const { return m_strName; }
    const std::string& GetDescription() const { return m_strDescription; }
    TaskManager* GetManager() const { return m_pManager; }
    // The run state of the manager the task was added to (null before).
    std::shared_ptr<const RunControl> GetRunControl() const { return m_control; }

protected:
    // A task that runs in several passes sets the count and, as it goes,
    // the current pass (from 1), and reports the progress of that pass. The
    // manager sets the current pass back to 1 at Start.
    int m_nPassCount = 1;
    int m_nCurrentPass = 1;

private:
    friend class TaskManager;
    std::atomic<TaskManager*> m_pManager{nullptr};
    std::shared_ptr<RunControl> m_control;
    int m_nWeight = 0;
    std::string m_strName;
    std::string m_strDescription;
    std::atomic<HRESULT> m_hrState{TASK_STATE_QUEUED};
};

// Shows a message box for a task (owner window or none, text, message-box
// type) and returns the button; installed by the application. Without one,
// questions are answered IDCANCEL.
using TaskMessageBox = std::function<int(HWND owner, const std::string& text, UINT type)>;
void SetTaskMessageBox(TaskMessageBox box);
// The installed one, empty when none is.
TaskMessageBox GetTaskMessageBox();

struct WorkerDone;

class TaskManager : public ReportingObject {
public:
    // comMode: the apartment model for the worker, -1 for none.
    TaskManager(HWND owner, const std::string& name, int comMode = -1);
    ~TaskManager() override;

    virtual HRESULT AddTask(Task* task, int weight, const std::string& name, const std::string& description);
    virtual int ShowMessageId(UINT id, UINT type);
    virtual int ShowMessage(const std::string& text, UINT type);
    virtual void OnOverallProgress(double /*taskPercent*/, double /*overallPercent*/, CVRXTime /*remaining*/) {}
    // Turns the current task's percent into the overall one. A task of
    // several passes gives each pass an equal slice of its weight, and its
    // overall percentage never goes below the highest one of the run; the
    // task percent handed on is always the one reported.
    void OnProgress(double percent, double subPercent) override;

    HRESULT Start();
    int Cancel();
    // Cancels a running run, waits up to one second, and leaves a worker
    // still inside a task's Run detached with that task (traced); a worker
    // in the manager's own code is waited for until it has left it. The destructor calls it; a
    // subclass whose hooks use its own members calls it first in its own
    // destructor, before those members go.
    void StopRun();
    // 0 when the run ended, 1 on time-out, E_UNEXPECTED without a run. On the
    // UI thread the dispatcher (and wx) keep running; each batch of work
    // restarts the limit.
    int WaitForCompletion(DWORD milliseconds);

    bool IsRunning() const;
    bool IsCancelRequested() const { return m_control->cancel; }
    Task* GetCurrentTask() const { return m_pCurrentTask; }
    size_t GetTaskCount() const { return m_tasks.size(); }
    Task* GetTask(size_t index) const { return index < m_tasks.size() ? m_tasks[index] : nullptr; }
    const std::string& GetName() const { return m_strName; }
    int GetComMode() const { return m_nComMode; }
    // 0 after a complete run, the task number after a failed or cancelled one.
    DWORD GetExitCode() const { return m_exitCode; }

private:
    void RunProcedure(const std::shared_ptr<WorkerDone>& done, const std::shared_ptr<RunControl>& control);
    // False when the run must stop after this task.
    bool RunOne(Task* task, int number, WorkerDone& done);
    void ReportTaskText(UINT id, const Task* task, ReportKind kind);
    static double TaskDonePercent(const Task& task, double percent);
    void Abandon();

    CVRXTime m_startTime;
    double m_highestOverall = 0; // of this run
    std::vector<Task*> m_tasks;
    std::thread m_thread;
    std::shared_ptr<WorkerDone> m_done;
    std::atomic<Task*> m_pCurrentTask{nullptr};
    std::shared_ptr<RunControl> m_control = std::make_shared<RunControl>();
    std::string m_strName;
    HWND m_pOwner;
    int m_nComMode;
    std::atomic<DWORD> m_exitCode{0};
};

} // namespace VRX
