#include "medialib/DSLibDvdAudioEncoder.h"

#include "platform/dshow/DShowErrors.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/ErrorText.h"
#include "platform/win/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <linux/major.h>
#include <memory>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace {

constexpr char kOpenFailed[] = "Can't open segments source part segment...";
constexpr char kConnectFailed[] = "Can't connect segment...";
constexpr char kStartFailed[] = "Can't start convertion...";
constexpr char kStopFailed[] = "Can't stop convertion...";
constexpr char kSetUpFailed[] = "Can't set up output...";
constexpr char kFinishFailed[] = "Can't finish output file...";
template <class F>
HRESULT StoreCallback(CCriticalSection& lock, F& slot, void*& slotContext, F callback, void* context)
{
    CAutoLock hold(lock);
    slot = callback;
    slotContext = context;
    return S_OK;
}

} // namespace

void CDSLibDvdAudioEncoder::SetLameLibraryName(const std::string& name)
{
    CDSLibDvdAudioTaskGraph::SetLameLibraryName(name);
}

CDSLibDvdAudioEncoder::CDSLibDvdAudioEncoder()
{
    dshow::RegisterErrorTexts();
}

CDSLibDvdAudioEncoder::~CDSLibDvdAudioEncoder()
{
    {
        CAutoLock lock(m_runLock);
        if (IsRunning()) {
            m_abort = true;
            Join();
        }
    }
}

// ---- caller's operations

HRESULT CDSLibDvdAudioEncoder::AddTask(DvdAudioTask task)
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning)
        return E_ACCESSDENIED;
    m_tasks.push_back(std::move(task));
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::ClearTasks()
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning)
        return E_ACCESSDENIED;
    m_tasks.clear();
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetTaskCount(int* count)
{
    if (!count)
        return E_POINTER;
    CAutoLock lock(m_runLock);
    *count = int(m_tasks.size());
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetTask(int index, DvdAudioTask* task)
{
    if (!task)
        return E_POINTER;
    CAutoLock lock(m_runLock);
    if (index < 0 || std::size_t(index) >= m_tasks.size())
        return E_INVALIDARG;
    std::lock_guard<std::mutex> bytes(m_taskFieldsLock);
    *task = m_tasks[std::size_t(index)];
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::Start()
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning || IsRunning())
        return E_ACCESSDENIED;
    if (m_tasks.empty())
        return E_INVALIDARG;
    m_runTotal = 0;
    for (const DvdAudioTask& task : m_tasks) {
        if (task.totalDuration < 0) {
            m_runTotal = 0;
            break;
        }
        m_runTotal += task.totalDuration;
    }
    m_progress = DvdAudioProgress();
    m_progress.taskCount = int32_t(m_tasks.size());
    m_abort = false;
    ResetSchedule();
    int previous = m_state.exchange(kStateRunning); // running from here: the tasks stay as they are
    if (CDSLibBaseThread::Start() == 1)
        return S_OK;
    m_state = previous;
    return E_FAIL;
}

HRESULT CDSLibDvdAudioEncoder::Stop()
{
    CAutoLock lock(m_runLock);
    if (m_state == kStateNeverRun || m_state == kStateFinished || !IsRunning())
        return S_FALSE;
    m_abort = true;
    Join();
    m_state = kStateFinished;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetLeftOutTasks(std::vector<DvdAudioLeftOut>* tasks)
{
    if (!tasks)
        return E_POINTER;
    tasks->clear();
    CAutoLock lock(m_runLock);
    if (m_state == kStateRunning)
        return E_ACCESSDENIED;
    std::lock_guard<std::mutex> schedule(m_scheduleLock);
    for (std::size_t task = 0; task < m_cut.size(); ++task)
        if (m_cut[task] || task >= m_nextTask)
            tasks->push_back({int(task), m_cut[task]});
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::Reserved()
{
    CAutoLock lock(m_runLock);
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::GetState(int* state)
{
    CAutoLock lock(m_runLock);
    if (state)
        *state = m_state;
    return S_OK;
}

HRESULT CDSLibDvdAudioEncoder::SetStartCallback(DvdAudioStartCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_startCallback, m_startContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetEndCallback(DvdAudioEndCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_endCallback, m_endContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetProgressCallback(DvdAudioProgressCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_progressCallback, m_progressContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetErrorCallback(DvdAudioErrorCallback callback, void* context)
{
    return StoreCallback(m_callbackLock, m_errorCallback, m_errorContext, callback, context);
}

HRESULT CDSLibDvdAudioEncoder::SetPollInterval(int tenths)
{
    m_pollMilliseconds = DWORD(tenths < 1 ? 1 : tenths) * 100;
    return S_OK;
}

// ---- the worker

int CDSLibDvdAudioEncoder::OnThreadInit()
{
    m_state = kStateRunning;
    int result = m_startCallback ? m_startCallback(0, m_startContext) : 1;
    if (result < 0) // the run is cancelled before it began: the engine stays usable
        m_state = kStateFinished;
    return result;
}

int CDSLibDvdAudioEncoder::OnThreadExit(int runResult)
{
    m_state = kStateFinished;
    return m_endCallback ? m_endCallback(runResult, m_endContext) : 0;
}

int CDSLibDvdAudioEncoder::Run()
{
    if (m_tasks.empty())
        return E_FAIL;
    m_unsynced.clear();
    HRESULT hr = RunTasks();
    SyncFinishedFiles();
    return FAILED(hr) ? hr : m_abort ? 1 : 0;
}

namespace {

// Whether the path is an optical drive or lies on a disc mounted from one.
bool OnOpticalDrive(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return S_ISBLK(st.st_mode) ? major(st.st_rdev) == SCSI_CDROM_MAJOR : major(st.st_dev) == SCSI_CDROM_MAJOR;
}

bool ReadsAnOpticalDrive(const DvdAudioTask& task)
{
    return std::any_of(task.segments.begin(), task.segments.end(),
                       [](const DvdAudioSegment& segment) { return OnOpticalDrive(segment.sourcePath); });
}

} // namespace

// Encoding takes a core for each file: tasks that encode run as many at once
// as there are cores. WAV files need no more than the reading, which one
// graph does fastest from one disc; and a disc in a drive is read one track
// after another, as tracks read side by side would make the drive seek back
// and forth between them.
std::size_t CDSLibDvdAudioEncoder::GraphCount() const
{
    const bool encodes = std::any_of(m_tasks.begin(), m_tasks.end(),
                                     [](const DvdAudioTask& task) { return task.outputFormat != kOutputFormatWav; });
    if (!encodes || std::any_of(m_tasks.begin(), m_tasks.end(), ReadsAnOpticalDrive))
        return 1;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(cores, m_tasks.size());
}

// The graphs live for the run, on its threads: the disc may change before the next.
HRESULT CDSLibDvdAudioEncoder::RunTasks()
{
    std::vector<std::unique_ptr<TaskGraph>> graphs;
    for (std::size_t i = GraphCount(); i > 0; --i) {
        graphs.push_back(std::make_unique<TaskGraph>(m_taskFieldsLock));
        HRESULT hr = graphs.back()->Prepare();
        if (FAILED(hr))
            return hr;
    }
    std::vector<std::thread> threads;
    const int apartment = GetApartment() == 0 ? 0 : 2;
    for (std::size_t i = 1; i < graphs.size(); ++i)
        threads.emplace_back([this, apartment, graph = graphs[i].get()] {
            CDSLibComInit com(apartment);
            RunGraph(*graph);
        });
    RunGraph(*graphs[0]);
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    return m_runFailure;
}

// A run that does not get to its tasks (its start cancelled, its graphs
// not made) has begun none of them.
void CDSLibDvdAudioEncoder::ResetSchedule()
{
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    m_nextTask = m_firstUnfinished = 0;
    m_firstUnreported = std::numeric_limits<std::size_t>::max();
    m_finished.assign(m_tasks.size(), false);
    m_cut.assign(m_tasks.size(), false);
    m_runFailure = S_OK;
}

void CDSLibDvdAudioEncoder::RunGraph(TaskGraph& graph)
{
    for (;;) {
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(m_scheduleLock);
            if (m_nextTask >= m_tasks.size() || m_abort || FAILED(m_runFailure))
                return;
            index = m_nextTask++;
        }
        const HRESULT hr = RunTask(graph, index);
        if (FAILED(hr)) { // the run ends here once the tasks before are done, as it would one task at a time
            std::unique_lock<std::mutex> lock(m_scheduleLock);
            m_taskFinished.wait(lock, [&] { return m_firstUnfinished >= index; });
            if (SUCCEEDED(m_runFailure))
                m_runFailure = hr;
        }
        MarkTaskFinished(index);
    }
}

void CDSLibDvdAudioEncoder::MarkTaskFinished(std::size_t task)
{
    {
        std::lock_guard<std::mutex> lock(m_scheduleLock);
        const bool ended = m_abort || FAILED(m_runFailure);
        if (ended && m_firstUnreported == std::numeric_limits<std::size_t>::max())
            m_firstUnreported = m_firstUnfinished + 1; // the run stopped at its first task not finished
        m_finished[task] = true;
        while (m_firstUnfinished < m_finished.size() && m_finished[m_firstUnfinished])
            ++m_firstUnfinished;
    }
    m_taskFinished.notify_all();
}

bool CDSLibDvdAudioEncoder::IsFirstUnfinished(std::size_t task)
{
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    return m_firstUnfinished == task;
}

// The files of a run are put on the disk once, at its end, rather than each
// as it is finished, which would wait for the disk between tracks. Every
// file is synced even once a report stopped the run: what was written stays.
void CDSLibDvdAudioEncoder::SyncFinishedFiles()
{
    std::sort(m_unsynced.begin(), m_unsynced.end(),
              [](const SegmentPlace& a, const SegmentPlace& b) { return a.task < b.task; });
    bool reporting = true;
    for (const SegmentPlace& place : m_unsynced) {
        const DvdAudioTask& task = m_tasks[place.task];
        if (SyncFileAt(task.outputFile) || !reporting)
            continue;
        const HRESULT hr = HResultFromErrno(errno);
        const DvdAudioSegment* segment = place.segment < task.segments.size() ? &task.segments[place.segment] : nullptr;
        if (ReportError(hr, kFinishFailed, place, segment) < 0) {
            m_abort = true;
            reporting = false;
        }
    }
    m_unsynced.clear();
}

// A failure of a segment ends the task's segments; a failure of the graph between tasks ends the run.
HRESULT CDSLibDvdAudioEncoder::RunTask(TaskGraph& graph, std::size_t index)
{
    HRESULT hr = graph.Clear();
    if (FAILED(hr))
        return hr;
    DvdAudioTask& task = m_tasks[index];
    hr = graph.SetUpOutput(task);
    if (FAILED(hr)) {
        if (ReportInTurn(hr, kSetUpFailed, {index, 0}, nullptr) < 0)
            m_abort = true;
        return S_OK;
    }
    HRESULT runResult = S_OK;
    SegmentOutcome outcome = SegmentOutcome::Next;
    std::size_t j = 0;
    for (; j < task.segments.size() && outcome == SegmentOutcome::Next; ++j) {
        if (m_abort) {
            outcome = SegmentOutcome::Stopped;
            break;
        }
        outcome = RunSegment(graph, {index, j}, &runResult);
    }
    // A task the run's end cut short leaves no file: what it wrote goes.
    if (outcome == SegmentOutcome::Stopped || outcome == SegmentOutcome::EndRun || IsLeftOut(index)) {
        LeaveOut(graph, index);
        return runResult;
    }
    FinishTaskFile(graph, {index, j == 0 ? 0 : j - 1}, outcome == SegmentOutcome::SkipTask);
    return S_OK;
}

void CDSLibDvdAudioEncoder::LeaveOut(TaskGraph& graph, std::size_t task)
{
    graph.DiscardFile();
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    m_cut[task] = true;
}

bool CDSLibDvdAudioEncoder::IsLeftOut(std::size_t task)
{
    std::lock_guard<std::mutex> lock(m_scheduleLock);
    return m_cut[task];
}

// A file whose segment failed was reported already; one that fails only as
// it is finished (synced and closed) is reported as any failed write is.
void CDSLibDvdAudioEncoder::FinishTaskFile(TaskGraph& graph, SegmentPlace last, bool reported)
{
    const HRESULT hr = graph.FinishFile();
    if (hr == S_OK) {
        StartWriteBackAt(m_tasks[last.task].outputFile); // the disk works while the next tracks are read
        std::lock_guard<std::mutex> lock(m_scheduleLock);
        m_unsynced.push_back(last);
    }
    if (FAILED(hr) && !reported) {
        const std::vector<DvdAudioSegment>& segments = m_tasks[last.task].segments;
        const DvdAudioSegment* segment = last.segment < segments.size() ? &segments[last.segment] : nullptr;
        if (ReportInTurn(hr, kFinishFailed, last, segment) < 0)
            m_abort = true;
    }
}

CDSLibDvdAudioEncoder::SegmentOutcome CDSLibDvdAudioEncoder::RunSegment(TaskGraph& graph, SegmentPlace place,
                                                                        HRESULT* runResult)
{
    const DvdAudioTask& task = m_tasks[place.task];
    const DvdAudioSegment& segment = task.segments[place.segment];
    bool several = task.segments.size() >= 2;
    const char* message = kOpenFailed;
    HRESULT hr = graph.OpenSegment(segment, runResult);
    if (FAILED(*runResult))
        return SegmentOutcome::EndRun;
    if (SUCCEEDED(hr)) {
        message = kConnectFailed;
        hr = graph.ConnectSegment();
    }
    if (SUCCEEDED(hr)) {
        if (several && place.segment == 0)
            graph.SetSegmentMode(TRUE);
        message = kStartFailed;
        hr = graph.Run();
    }
    if (FAILED(hr)) {
        if (ReportInTurn(hr, message, place, &segment) < 0)
            m_abort = true;
        graph.Stop();
        return SegmentOutcome::SkipTask;
    }
    if (several && place.segment + 1 == task.segments.size())
        graph.SetSegmentMode(FALSE);
    hr = PollUntilDone(graph, place);
    if (m_abort)
        graph.SetSegmentMode(FALSE);
    if (hr == S_FALSE) { // stopped before the segment's end
        graph.Stop();
        return SegmentOutcome::Stopped;
    }
    bool aborted = FAILED(hr); // a filter ended the stream with an error
    if (aborted && ReportInTurn(hr, kStartFailed, place, &segment) < 0)
        m_abort = true;
    hr = graph.Stop();
    if (FAILED(hr)) {
        if (ReportInTurn(hr, kStopFailed, place, &segment) >= 0) {
            *runResult = hr;
            return SegmentOutcome::EndRun;
        }
        m_abort = true;
    }
    return aborted ? SegmentOutcome::SkipTask : SegmentOutcome::Next;
}

// ---- progress and errors

HRESULT CDSLibDvdAudioEncoder::PollUntilDone(TaskGraph& graph, SegmentPlace place)
{
    for (;;) {
        HRESULT streamError = S_OK;
        const HRESULT hr = graph.WaitForEnd(m_pollMilliseconds.load(), &streamError);
        SendProgress(graph, place);
        sched_yield();
        if (FAILED(streamError))
            return streamError;
        if (hr != E_ABORT)
            return S_OK;
        if (m_abort)
            return S_FALSE;
    }
}

LONGLONG CDSLibDvdAudioEncoder::StoreBytesWritten(std::size_t task, LONGLONG bytes)
{
    std::lock_guard<std::mutex> lock(m_taskFieldsLock);
    m_tasks[task].bytesWritten = bytes;
    return bytes;
}

// Every task keeps its bytes written; the first task not finished reports.
void CDSLibDvdAudioEncoder::SendProgress(TaskGraph& graph, SegmentPlace place)
{
    const LONGLONG taskBytes = StoreBytesWritten(place.task, graph.BytesWritten());
    if (!IsFirstUnfinished(place.task))
        return;
    LONGLONG current = 0, duration = 0;
    graph.Positions(&current, &duration);
    const DvdAudioTask& task = m_tasks[place.task];
    LONGLONG done = current, all = 0;
    for (std::size_t i = 0; i <= place.task; ++i) {
        std::lock_guard<std::mutex> lock(m_taskFieldsLock);
        all += m_tasks[i].bytesWritten;
        if (i < place.task && m_tasks[i].totalDuration > 0)
            done += m_tasks[i].totalDuration;
    }
    for (std::size_t j = 0; j < place.segment; ++j)
        done += std::max<LONGLONG>(task.segments[j].Duration(), 0);
    std::lock_guard<std::mutex> lock(m_reportLock);
    m_progress.taskIndex = int32_t(place.task);
    m_progress.segmentIndex = int32_t(place.segment);
    m_progress.allBytes = all;
    discsource::CopyText(task.segments[place.segment].sourcePath, m_progress.sourcePath, sizeof(m_progress.sourcePath));
    discsource::CopyText(task.outputFile, m_progress.outputFile, sizeof(m_progress.outputFile));
    m_progress.segment = duration > 0 ? int32_t(current * 1000 / duration) : 0;
    m_progress.overall = m_runTotal != 0 ? int32_t(done * 1000 / m_runTotal) : 0;
    m_progress.taskBytes = taskBytes;
    if (m_progressCallback)
        m_progressCallback(m_progress, m_progressContext);
}

// A task's failures wait until the tasks before it are finished, so that
// they come in the order a run of one task after another gives. A task
// after the one the run stopped at reports nothing: the run has ended, and
// the task is left out as cut short.
int CDSLibDvdAudioEncoder::ReportInTurn(HRESULT hr, const char* message, SegmentPlace place,
                                        const DvdAudioSegment* segment)
{
    {
        std::unique_lock<std::mutex> lock(m_scheduleLock);
        m_taskFinished.wait(lock, [&] { return m_firstUnfinished >= place.task; });
        if (place.task >= m_firstUnreported) {
            m_cut[place.task] = true;
            return 0;
        }
    }
    return ReportError(hr, message, place, segment);
}

int CDSLibDvdAudioEncoder::ReportError(HRESULT hr, const char* message, SegmentPlace place,
                                       const DvdAudioSegment* segment)
{
    if (hr >= 0 || !m_errorCallback)
        return 0;
    DvdAudioError error;
    error.hr = hr;
    discsource::CopyText(GetSystemErrorText(hr), error.errorText, sizeof(error.errorText));
    discsource::CopyText(message, error.message, sizeof(error.message));
    discsource::CopyText(m_tasks[place.task].outputFile, error.outputFile, sizeof(error.outputFile));
    error.taskIndex = int32_t(place.task);
    error.segmentIndex = int32_t(place.segment);
    if (segment) {
        discsource::CopyText(segment->sourcePath, error.sourcePath, sizeof(error.sourcePath));
        error.rejected = segment->rejected ? 1 : 0;
        error.isDvd = segment->IsDvd() ? 1 : 0;
        error.title = segment->title;
        error.secondNumber = segment->secondNumber;
    }
    std::lock_guard<std::mutex> lock(m_reportLock);
    return m_errorCallback(error, m_errorContext);
}
