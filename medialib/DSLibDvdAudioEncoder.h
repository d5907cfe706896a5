// The CD and DVD audio conversion engine: converts a list of tasks into
// audio files on a worker thread of its own. Each task makes one file from
// its segments (audio-CD tracks through the CD source and the wave parser,
// DVD titles through the DVD source and an audio decoder), brought to the
// task's channels and rate (through the "AudioTransformer" when needed),
// encoded and written with the task's tags by the audio writer. Tasks that
// encode run several at once, one graph each, on as many threads as there
// are cores; a run of WAV files reads one task after another. Four
// callbacks, called one at a time on the engine's threads, report the
// start, the progress of the first task not finished at each poll, every
// failure and the end of a run; a task's failures are reported once the
// tasks before it are finished. A run that ends early (by Stop, a report or
// a failure) begins no task after that: each task under way is cut short
// and leaves no file (its writer drops what it wrote, which never takes the
// file's name), and every file finished stays as it is. The failures of the
// tasks after the one the run stopped at are not reported: such a task is
// left out as one cut short. GetLeftOutTasks names the tasks left out.
#pragma once

#include "medialib/DSLibBaseThread.h"
#include "medialib/DSLibDvdAudioTask.h"
#include "medialib/DSLibDvdAudioTaskGraph.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using DvdAudioStartCallback = int (*)(int, void* context);
using DvdAudioEndCallback = int (*)(int result, void* context);
using DvdAudioProgressCallback = int (*)(DvdAudioProgress progress, void* context);
// A negative result aborts the run.
using DvdAudioErrorCallback = int (*)(DvdAudioError error, void* context);

// A task whose file the end of a run left out.
struct DvdAudioLeftOut {
    int task = -1;
    bool begun = false; // cut short; else never begun
};

class CDSLibDvdAudioEncoder : public CDSLibBaseThread {
public:
    static constexpr int kStateNeverRun = -1;
    static constexpr int kStateRunning = 13;
    static constexpr int kStateFinished = 11;
    // A tag's value reaches the output file cut to this many characters.
    static constexpr int kTagValueCharacters = CDSLibDvdAudioTaskGraph::kTagValueCharacters;

    CDSLibDvdAudioEncoder();
    // A run still going is stopped (abort, join) before anything is released.
    ~CDSLibDvdAudioEncoder() override;

    // 0 when the tasks were worked through, 1 when aborted, else the failure.
    int Run() override;
    int OnThreadExit(int runResult) override;
    int OnThreadInit() override;

    // E_ACCESSDENIED while running.
    virtual HRESULT AddTask(DvdAudioTask task);
    virtual HRESULT ClearTasks();
    virtual HRESULT GetTaskCount(int* count);
    // The stored task with its bytes written; E_INVALIDARG past the end.
    virtual HRESULT GetTask(int index, DvdAudioTask* task);
    // E_ACCESSDENIED while running, E_INVALIDARG without tasks, E_FAIL when no thread started.
    virtual HRESULT Start();
    // S_OK when it stopped a run (abort flag, join), else S_FALSE.
    virtual HRESULT Stop();
    // After a run: the tasks that made no file because the run ended
    // before they were done, in the run's order; empty after a run worked
    // through. E_ACCESSDENIED while running.
    virtual HRESULT GetLeftOutTasks(std::vector<DvdAudioLeftOut>* tasks);
    virtual HRESULT Reserved();
    virtual HRESULT GetState(int* state);
    virtual HRESULT SetStartCallback(DvdAudioStartCallback callback, void* context);
    virtual HRESULT SetEndCallback(DvdAudioEndCallback callback, void* context);
    virtual HRESULT SetProgressCallback(DvdAudioProgressCallback callback, void* context);
    virtual HRESULT SetErrorCallback(DvdAudioErrorCallback callback, void* context);
    // Tenths of a second; below 1 counts as 1.
    virtual HRESULT SetPollInterval(int tenths);

    // The library whose loading picks "VX MP3 Encoder" over "VX MP3 ACM"
    // (libmp3lame); tests name one that does not load.
    static void SetLameLibraryName(const std::string& name);

private:
    struct SegmentPlace {
        std::size_t task;
        std::size_t segment;
    };
    // The outcome of one segment: go on with the next, skip the task's rest, or end the run.
    // Stopped: the run was stopped before the segment's end.
    enum class SegmentOutcome { Next, SkipTask, EndRun, Stopped };
    using TaskGraph = CDSLibDvdAudioTaskGraph;

    // How many tasks run at once.
    std::size_t GraphCount() const;
    HRESULT RunTasks();
    // Takes the next task until none is left or the run ends.
    void RunGraph(TaskGraph& graph);
    void ResetSchedule();
    // Syncs the files the run finished; a failure goes to the error callback.
    void SyncFinishedFiles();
    HRESULT RunTask(TaskGraph& graph, std::size_t index);
    // The task's file goes: the task is left out as cut short.
    void LeaveOut(TaskGraph& graph, std::size_t task);
    bool IsLeftOut(std::size_t task);
    SegmentOutcome RunSegment(TaskGraph& graph, SegmentPlace place, HRESULT* runResult);
    // S_OK when done, S_FALSE when stopped before the end; a filter's
    // failure that ended the stream.
    HRESULT PollUntilDone(TaskGraph& graph, SegmentPlace place);
    // Finishes the task's file; a failure not yet reported for the task
    // goes to the error callback with the last segment run.
    void FinishTaskFile(TaskGraph& graph, SegmentPlace last, bool reported);
    void MarkTaskFinished(std::size_t task);
    // Whether the task is the first one not finished.
    bool IsFirstUnfinished(std::size_t task);
    void SendProgress(TaskGraph& graph, SegmentPlace place);
    LONGLONG StoreBytesWritten(std::size_t task, LONGLONG bytes);
    // The error callback's result (0 without one); a task after the one
    // that stopped the run reports nothing and is left out.
    int ReportInTurn(HRESULT hr, const char* message, SegmentPlace place, const DvdAudioSegment* segment);
    // The error callback's result (0 without one).
    int ReportError(HRESULT hr, const char* message, SegmentPlace place, const DvdAudioSegment* segment);

    std::atomic<int> m_state{kStateNeverRun};
    std::atomic<bool> m_abort{false};
    CCriticalSection m_callbackLock;
    std::atomic<DWORD> m_pollMilliseconds{500};
    LONGLONG m_runTotal = 0;
    DvdAudioStartCallback m_startCallback = nullptr;
    void* m_startContext = nullptr;
    DvdAudioEndCallback m_endCallback = nullptr;
    void* m_endContext = nullptr;
    DvdAudioProgressCallback m_progressCallback = nullptr;
    void* m_progressContext = nullptr;
    DvdAudioErrorCallback m_errorCallback = nullptr;
    void* m_errorContext = nullptr;
    std::vector<DvdAudioTask> m_tasks;
    CCriticalSection m_runLock;
    std::mutex m_taskFieldsLock; // what the threads write into the tasks (format, bytes written)

    // The run's schedule, under m_scheduleLock: the next task to take, which
    // are finished, the first not finished, the first after the one the run
    // stopped at, the run's failure.
    std::mutex m_scheduleLock;
    std::condition_variable m_taskFinished;
    std::size_t m_nextTask = 0;
    std::vector<bool> m_finished;
    std::vector<bool> m_cut; // the tasks cut short by the run's end
    std::size_t m_firstUnfinished = 0;
    std::size_t m_firstUnreported = 0;
    HRESULT m_runFailure = S_OK;
    std::vector<SegmentPlace> m_unsynced; // the files finished in the run, by their last segment

    std::mutex m_reportLock; // one callback at a time
    DvdAudioProgress m_progress;
};
