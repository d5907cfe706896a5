/*
 * Runs a list of weighted tasks one after the other on a worker thread and passes on their
 * reports, progress and message boxes. Start creates the worker, and RunProcedure takes the tasks
 * in order until one fails or is cancelled. AddTask makes the manager a listener of the task, so
 * the task's progress arrives in OnProgress, which turns it into an overall percentage by the
 * weights. The destructor cancels and waits; a worker that does not stop is detached by Abandon,
 * with WorkerDone and RunControl shared between both sides.
 */
#include "vrx/VRXTaskManager.h"

#include "platform/com/Apartment.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/win/AtomicFile.h"
#include "platform/win/StringTable.h"
#include "platform/win/Sync.h"
#include "platform/win/Thread.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

namespace VRX {

namespace {

// The constant exists for its side effect: initialising it registers the texts, and the comma
// drops the result of the call.
const bool kStrings = (RegisterStringTable({
                           {30228, "Iniciando %s: %s"},
                           {30229, "¡%s Completado!"},
                           {30230, "¡%s finalizado con errores! Por favor consulte el log para detalles."},
                           {IDS_TASK_FAILED, "¡%s Fallo!"},
                           {IDS_TASK_NAME, "Tarea"},
                           {30249, "¡ %s Cancelado!"},
                           {30332, "Log Files|*.log||"},
                       }),
                       true);

constexpr const char* kSource = ".\\VRXTaskManager.cpp";
constexpr int IDCANCEL_ANSWER = 2;
constexpr auto kAbandonWait = std::chrono::milliseconds(2000);

// Puts the arguments into the "%s" markers of a table text, in order.
std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args)
{
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A marker with no argument left is copied as it stands, and inserted text is not searched
        // for markers: "Copia" and "10%s" in "Iniciando %s: %s" give "Iniciando Copia: 10%s".
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::mutex& MessageBoxLock()
{
    static std::mutex lock;
    return lock;
}

TaskMessageBox& InstalledMessageBox()
{
    static TaskMessageBox box;
    return box;
}

} // namespace

// Set by the worker when its run procedure has ended.
struct WorkerDone {
    CEvent event{true, false};
    std::mutex lock; // held by the worker whenever it is outside a task's Run
    Task* inRun = nullptr; // the task whose Run the worker is in; under the lock
};

namespace {

// Locks the mutex, waiting as long as it takes; on the UI thread the
// dispatcher keeps running, so a holder waiting for the UI thread gets on.
// Traced once the wait passes the time.
template <typename Mutex> void LockServingUi(Mutex& mutex, std::chrono::milliseconds time, const std::string& name)
{
    const bool uiThread = ui::IsUiThread();
    const auto until = std::chrono::steady_clock::now() + time;
    bool traced = false;
    // Polled instead of locked outright, so that the UI thread can serve calls between the
    // attempts. The time limits only the silence before the trace, not the wait.
    while (!mutex.try_lock()) {
        if (!traced && std::chrono::steady_clock::now() >= until) {
            theTrace.Trace(0xFFFFFFFF, "TaskManager::~TaskManager(): waiting for the worker of '%s' to leave the manager\n",
                           name.c_str());
            traced = true;
        }
        if (!uiThread || ui::DispatchPending() == 0)
            Sleep(1);
    }
}

// The worker's COM apartment for the whole run, in the manager's mode (-1:
// none).
class WorkerApartment {
public:
    explicit WorkerApartment(int mode)
    {
        if (mode == -1)
            return;
        HRESULT hr = CoInitializeEx(nullptr, static_cast<DWORD>(mode));
        // S_FALSE, for a thread already initialised, is a success too and needs its own
        // CoUninitialize; a failed call must not be balanced by one.
        m_initialized = SUCCEEDED(hr);
        if (!m_initialized)
            theTrace.Trace(0xFFFFFFFF, "TaskManager: COM mode %d not initialised: 0x%x\n", mode, hr);
    }
    ~WorkerApartment()
    {
        if (m_initialized)
            CoUninitialize();
    }
    WorkerApartment(const WorkerApartment&) = delete;
    WorkerApartment& operator=(const WorkerApartment&) = delete;

private:
    bool m_initialized = false;
};

} // namespace

// --- ReportingObject ------------------------------------------------------

HRESULT ReportingObject::AddListener(ReportingObject* listener)
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    // A listener entered twice would get each report twice.
    if (!listener || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return E_INVALIDARG;
    m_listeners.push_back(listener);
    return S_OK;
}

// Clearing the list does not reach a Notify that has already copied it, so this also waits until
// the running ones have returned; false when the time runs out first. Called from a hook of the
// same object it waits the full time, because that hook is counted as well.
bool ReportingObject::RemoveListeners(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_listenerLock);
    m_listeners.clear();
    return m_hooksReturned.wait_for(lock, wait, [this] { return m_hooksRunning == 0; });
}

template <typename Hook> void ReportingObject::Notify(Hook hook)
{
    // The hooks run on a copy and without the lock, so they may add listeners themselves. Copy and
    // count are taken under one lock: RemoveListeners either finds this call counted or has
    // emptied the list before it was copied.
    std::vector<ReportingObject*> listeners;
    {
        std::lock_guard<std::mutex> lock(m_listenerLock);
        listeners = m_listeners;
        ++m_hooksRunning;
    }
    // Lowers the count in a destructor, so that a hook that throws does not leave RemoveListeners
    // waiting.
    struct Returned {
        ReportingObject& self;
        ~Returned()
        {
            {
                std::lock_guard<std::mutex> lock(self.m_listenerLock);
                --self.m_hooksRunning;
            }
            self.m_hooksReturned.notify_all();
        }
    } returned{*this};
    // The object's own hook comes first, then its listeners in the order they were added. The
    // listeners of a listener are not called from here.
    hook(*this);
    for (ReportingObject* listener : listeners)
        hook(*listener);
}

void ReportingObject::AppendToLog(const ReportEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_logLock);
    m_log.push_back(entry);
}

void ReportingObject::Report(const std::string& text, ReportKind kind)
{
    // Stamped once, so the entry has the same time in the log of the object and of each listener.
    ReportEntry entry{kind, CVRXTime("Now"), text};
    Notify([&entry](ReportingObject& o) {
        o.AppendToLog(entry);
        o.OnReport(entry);
    });
}

void ReportingObject::ReportId(UINT id, ReportKind kind)
{
    Report(LoadModuleString(id), kind);
}

void ReportingObject::ReportProgress(double percent, double subPercent)
{
    Notify([=](ReportingObject& o) { o.OnProgress(percent, subPercent); });
}

void ReportingObject::ReportEstimatedStep(int seconds)
{
    Notify([=](ReportingObject& o) { o.OnEstimatedStep(seconds); });
}

void ReportingObject::ReportEstimatedStepEnd()
{
    Notify([](ReportingObject& o) { o.OnEstimatedStepEnd(); });
}

std::vector<ReportEntry> ReportingObject::GetLog() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_log;
}

BOOL ReportingObject::SaveLog(const std::string& fileName) const
{
    if (fileName.empty())
        return FALSE;
    CAtomicFile file;
    if (FAILED(file.Open(fileName)))
        return FALSE;
    // GetLog returns a copy, so reports may go on during the writing; entries added meanwhile are
    // not in the file.
    for (const ReportEntry& entry : GetLog()) {
        std::string stamp;
        FormatFileTime(stamp, entry.time, CVRXTime::FmtDate | CVRXTime::FmtFourDigitYear | CVRXTime::FmtTime |
                                              CVRXTime::FmtSeconds);
        std::string line = stamp + " " + entry.text + "\n";
        if (!file.Write(line.data(), line.size()))
            return FALSE;
    }
    return SUCCEEDED(file.Commit());
}

// --- Task -----------------------------------------------------------------

BOOL Task::IsCancelled() const
{
    // A task without a control block, which AddTask hands out, counts as cancelled.
    return m_control ? m_control->cancel.load() : TRUE;
}

int Task::ShowMessageId(UINT id, UINT type)
{
    // Read once into a local, because Abandon clears the member from another thread: test and call
    // then use the same value. Without a manager the answer is the cancel one.
    TaskManager* manager = m_pManager;
    return manager ? manager->ShowMessageId(id, type) : IDCANCEL_ANSWER;
}

int Task::ShowMessage(const std::string& text, UINT type)
{
    TaskManager* manager = m_pManager;
    return manager ? manager->ShowMessage(text, type) : IDCANCEL_ANSWER;
}

// --- TaskManager ----------------------------------------------------------

void SetTaskMessageBox(TaskMessageBox box)
{
    std::lock_guard<std::mutex> lock(MessageBoxLock());
    InstalledMessageBox() = std::move(box);
}

TaskMessageBox GetTaskMessageBox()
{
    // Hands out a copy, so that the lock is not held while a box is open.
    std::lock_guard<std::mutex> lock(MessageBoxLock());
    return InstalledMessageBox();
}

TaskManager::TaskManager(HWND owner, const std::string& name, int comMode)
    : m_strName(name), m_pOwner(owner), m_nComMode(comMode)
{
}

// The worker uses the tasks, so the run is stopped before they are deleted. A task that Abandon
// left to the worker is no longer in the list.
TaskManager::~TaskManager()
{
    StopRun();
    for (Task* task : m_tasks)
        delete task;
}

void TaskManager::StopRun()
{
    if (IsRunning()) {
        Cancel();
        if (WaitForCompletion(1000) != 0)
            Abandon();
    }
    // A run that ended by itself has set its event but still has a thread to join.
    if (m_thread.joinable())
        m_thread.join();
}

void TaskManager::Abandon()
{
    // First: a hook of the worker waiting for the UI thread gives up, and the
    // worker starts no further task.
    m_control->abandoned = true;
    // Outside a task's Run the worker is in the manager's own code, so the
    // manager may not go before it has left it: inside a Run, or ended.
    LockServingUi(m_done->lock, kAbandonWait, m_strName);
    // Read and passed on under the lock, while the worker cannot come back out of the Run. The
    // orphan mark tells RunOne that deleting this task is now up to the worker.
    Task* running = m_done->inRun;
    m_control->orphan = running;
    m_done->lock.unlock();
    if (!running) {
        // Not begun (it returns at once) or through: nothing of it is left to run.
        m_thread.join();
        return;
    }
    // Takes the manager off the task's listeners, so that later reports of the task no longer
    // reach it.
    if (!running->RemoveListeners(kAbandonWait))
        theTrace.Trace(0xFFFFFFFF, "TaskManager::~TaskManager(): a hook of '%s' still runs\n", m_strName.c_str());
    running->m_pManager = nullptr;
    // Taken out of the list, so that the destructor does not delete a task whose Run may still be
    // going on.
    m_tasks.erase(std::remove(m_tasks.begin(), m_tasks.end(), running), m_tasks.end());
    theTrace.Trace(0xFFFFFFFF, "TaskManager::~TaskManager(): worker of '%s' did not stop; left detached\n",
                   m_strName.c_str());
    m_thread.detach();
}

// On success the manager owns the task and deletes it in its destructor; on an error the call has
// changed nothing. The weight is not checked until Start.
HRESULT TaskManager::AddTask(Task* task, int weight, const std::string& name, const std::string& description)
{
    if (!task)
        return ReportError(theTrace, kSource, 120, E_POINTER);
    if (std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end())
        return ReportError(theTrace, kSource, 130, E_UNEXPECTED);
    task->AddListener(this);
    task->m_pManager = this;
    task->m_control = m_control;
    task->m_nWeight = weight;
    task->m_strName = name;
    task->m_strDescription = description;
    task->m_hrState = TASK_STATE_QUEUED;
    m_tasks.push_back(task);
    return S_OK;
}

int TaskManager::ShowMessageId(UINT id, UINT type)
{
    return ShowMessage(LoadModuleString(id), type);
}

int TaskManager::ShowMessage(const std::string& text, UINT type)
{
    TaskMessageBox box = GetTaskMessageBox();
    if (!box) {
        theTrace.Trace(0xFFFFFFFF, "TaskManager::ShowMessage(): no message box for '%s'\n", text.c_str());
        return IDCANCEL_ANSWER;
    }
    // Preset, so that a call given up because the run was abandoned counts as cancelled.
    int answer = IDCANCEL_ANSWER;
    HWND owner = m_pOwner;
    ui::Send([&] { answer = box(owner, text, type); }, &m_control->abandoned);
    return answer;
}

// False once the event is set, although the thread may still have to be joined.
bool TaskManager::IsRunning() const
{
    return m_thread.joinable() && m_done && !m_done->event.IsSet();
}

HRESULT TaskManager::Start()
{
    int sum = 0;
    for (Task* task : m_tasks) {
        task->m_hrState = TASK_STATE_QUEUED;
        task->m_nCurrentPass = 1;
        sum += task->m_nWeight;
    }
    // The weights are percentages of the whole run, such as 30 and 70, and OnProgress relies on
    // their sum of 100. An empty list is refused too.
    if (m_tasks.empty() || sum != 100)
        return ReportError(theTrace, kSource, 160, E_FAIL);
    // Assigning to a std::thread that is still joinable ends the program, so an earlier run is
    // joined first. The flags are reset only after that, since its worker may still be reading
    // them.
    if (m_thread.joinable())
        WaitForCompletion(INFINITE);
    m_control->cancel = false;
    m_pCurrentTask = nullptr;
    m_highestOverall = 0;
    m_startTime = CVRXTime("Now");
    // Each run gets its own event and lock. The thread holds copies of both shared pointers,
    // because it may outlive the manager and must then not reach them through its members.
    m_done = std::make_shared<WorkerDone>();
    try {
        m_thread = std::thread([this, done = m_done, control = m_control] {
            RunProcedure(done, control);
            done->event.Set();
        });
    } catch (const std::system_error&) {
        return ReportError(theTrace, kSource, 177, E_UNEXPECTED);
    }
    return S_OK;
}

// Raises the shared flag first, which stops the run after the current task even if that task's Run
// returns success. The result is that of the running task's own Cancel, or 1 when none is running.
int TaskManager::Cancel()
{
    m_control->cancel = true;
    Task* current = m_pCurrentTask;
    if (current && current->m_hrState == TASK_STATE_RUNNING)
        return current->Cancel();
    return 1;
}

// Gives 0 when the worker has ended and is joined, 1 on a timeout and an error code when there is
// no thread to wait for.
int TaskManager::WaitForCompletion(DWORD milliseconds)
{
    if (!m_thread.joinable())
        return ReportError(theTrace, kSource, 287, E_UNEXPECTED);
    bool uiThread = ui::IsUiThread();
    ULONGLONG start = GetTickCount64();
    for (;;) {
        ULONGLONG waited = GetTickCount64() - start;
        if (milliseconds != INFINITE && waited >= milliseconds) {
            theTrace.Trace(1, "TaskManager::WaitForCompletion(): Timeout in TaskManager '%s'\n", m_strName.c_str());
            return 1;
        }
        DWORD slice = milliseconds == INFINITE ? INFINITE : static_cast<DWORD>(milliseconds - waited);
        // The UI thread waits in slices of 10 ms, so that it can pump messages in between; a
        // worker blocked on a call to the UI thread would otherwise never finish.
        if (uiThread)
            slice = std::min<DWORD>(slice, 10);
        if (m_done->event.Wait(slice) == WAIT_OBJECT_0) {
            m_thread.join();
            return 0;
        }
        if (uiThread) {
            bool queued = ui::WaitForPending(0);
            PumpWaitingMessages(nullptr, -1);
            // The clock starts again after a queued call, so the limit covers only time without
            // such calls. A message box left open does not use it up.
            if (queued)
                start = GetTickCount64();
        }
    }
}

void TaskManager::ReportTaskText(UINT id, const Task* task, ReportKind kind)
{
    // A task without a name is reported under text 30233 of the table.
    std::string name = task->m_strName.empty() ? LoadModuleString(30233) : task->m_strName;
    Report(FormatText(LoadModuleString(id), {name}), kind);
}

// Entered and left with done.lock held. True lets the run go on to the next task; false means that
// this one failed, was cancelled or was abandoned.
bool TaskManager::RunOne(Task* task, int number, WorkerDone& done)
{
    m_pCurrentTask = task;
    task->m_hrState = TASK_STATE_RUNNING;
    if (!task->m_strName.empty())
        Report(FormatText(LoadModuleString(30228), {task->m_strName, task->m_strDescription}), ReportInformation);
    HRESULT hr = E_UNEXPECTED;
    // Kept in a local, because the manager and its m_control may be gone when Run returns.
    std::shared_ptr<RunControl> control = m_control;
    // Outside the lock only while the task runs: a manager that gives up on
    // its worker takes the lock, so the worker never touches it afterwards.
    done.inRun = task;
    done.lock.unlock();
    // An exception that left the thread would end the program. Caught here it becomes a failure
    // code and follows the normal path for failed tasks.
    try {
        hr = task->Run();
    } catch (const std::exception& e) {
        theTrace.Trace(0xFFFFFFFF, "TaskManager: task %d threw: %s\n", number, e.what());
        hr = E_FAIL;
    } catch (...) {
        theTrace.Trace(0xFFFFFFFF, "TaskManager: task %d threw\n", number);
        hr = E_UNEXPECTED;
    }
    done.lock.lock();
    done.inRun = nullptr;
    // Tested before any member is used, since the manager may no longer exist. The task is deleted
    // here only when Abandon has marked it.
    if (control->abandoned) {
        if (control->orphan == task)
            delete task;
        return false;
    }
    task->m_hrState = hr;
    // Failure is tested before cancellation: a cancelled task that returns an error code is
    // reported as failed.
    if (FAILED(hr)) {
        ReportTaskText(30232, task, ReportErrorKind);
        OnTaskFailed(number, hr);
        return false;
    }
    if (hr == TASK_STATE_CANCELLED || m_control->cancel) {
        ReportTaskText(30249, task, ReportErrorKind);
        OnTaskCancelled(number);
        return false;
    }
    // An unnamed task starts and completes without a text, though its failure or cancellation is
    // still reported.
    if (!task->m_strName.empty())
        ReportTaskText(hr == TASK_STATE_WITH_ERRORS ? 30230 : 30229, task,
                       hr == TASK_STATE_WITH_ERRORS ? ReportFinishedWithErrors : ReportCompleted);
    task->m_nCurrentPass = task->m_nPassCount; // a finished task is through its last pass
    task->ReportProgress(100, 0);
    return true;
}

void TaskManager::RunProcedure(const std::shared_ptr<WorkerDone>& done, const std::shared_ptr<RunControl>& control)
{
    // Held for the whole run except inside a task's Run. RunOne releases and retakes the mutex
    // itself, so this lock still owns it at the end.
    std::unique_lock<std::mutex> lock(done->lock);
    // A manager that gave up before this thread got going may be gone.
    if (control->abandoned)
        return;
    WorkerApartment apartment(m_nComMode);
    SetThreadName(m_strName.c_str());
    int number = 1;
    // Loops over a copy, so that a change to m_tasks during the run does not upset the iteration.
    for (Task* task : std::vector<Task*>(m_tasks)) {
        if (control->abandoned)
            return;
        if (!RunOne(task, number, *done)) {
            // The exit code is the position, counted from 1, of the task that ended the run; 0
            // means that all went through. After an abandonment the member must not be written.
            if (!control->abandoned)
                m_exitCode = static_cast<DWORD>(number);
            return;
        }
        ++number;
    }
    OnOverallProgress(100, 100, CVRXTime(0));
    OnAllDone();
    m_pCurrentTask = nullptr;
    m_exitCode = 0;
}

// How much of the task is done, in percent: the percent itself for one pass;
// with several, each pass is an equal slice and the percent is that of the
// current pass.
double TaskManager::TaskDonePercent(const Task& task, double percent)
{
    int passes = task.m_nPassCount;
    if (passes <= 1)
        return percent;
    // In the third of four passes at 50 percent the result is (2 * 100 + 50) / 4 = 62.5. A pass
    // number outside 1 to 4 is brought into that range.
    int pass = std::clamp(task.m_nCurrentPass, 1, passes);
    return ((pass - 1) * 100.0 + std::clamp(percent, 0.0, 100.0)) / passes;
}

void TaskManager::OnProgress(double percent, double)
{
    Task* current = m_pCurrentTask;
    if (!current) {
        ReportError(theTrace, kSource, 339, E_POINTER);
        return;
    }
    auto it = std::find(m_tasks.begin(), m_tasks.end(), current);
    if (it == m_tasks.end() || current->m_nWeight < 0 || current->m_nWeight > 100) {
        ReportError(theTrace, kSource, 359, E_UNEXPECTED);
        return;
    }
    int base = 0;
    for (auto before = m_tasks.begin(); before != it; ++before)
        base += (*before)->m_nWeight;
    // With weights 30 and 70, the second task at 50 percent gives 30 + 50 * 70 * 0.01 = 65.
    double overall = base + TaskDonePercent(*current, percent) * current->m_nWeight * 0.01;
    // A task with several passes is held at the highest value reached, so the overall progress
    // does not drop between passes. With a single pass a lower value is shown as it is.
    if (current->m_nPassCount > 1)
        overall = std::max(overall, m_highestOverall);
    m_highestOverall = std::max(overall, m_highestOverall);
    LONGLONG elapsed = CVRXTime("Now").GetValue() - m_startTime.GetValue();
    // Assumes the rest goes at the same pace: 25 percent after 10 seconds leaves 10 * (100 / 25 -
    // 1) = 30 seconds. At 0 percent there is no pace to go by, so the time is unknown.
    CVRXTime remaining = overall > 0 ? CVRXTime(static_cast<LONGLONG>(elapsed * (100.0 / overall - 1.0)))
                                     : CVRXTime(CVRXTime::kUnknown);
    OnOverallProgress(percent, overall, remaining);
}

} // namespace VRX
