// The CD and DVD audio conversion engine: converts a list of tasks into
// audio files on a worker thread of its own. Each task makes one file from
// its segments (audio-CD tracks through the CD source and the wave parser,
// DVD titles through the DVD source and an audio decoder), brought to the
// task's channels and rate (through the "AudioTransformer" when needed),
// encoded and written with the task's tags by the audio writer. Four
// callbacks, all called on the worker, report the start, the progress at
// each poll, every failure and the end of a run.
#pragma once

#include "medialib/DSLibBaseThread.h"
#include "medialib/DSLibDvdAudioTask.h"
#include "medialib/DSLibGraph.h"
#include "platform/dshow/MediaType.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using DvdAudioStartCallback = int (*)(int, void* context);
using DvdAudioEndCallback = int (*)(int result, void* context);
using DvdAudioProgressCallback = int (*)(DvdAudioProgress progress, void* context);
// A negative result aborts the run.
using DvdAudioErrorCallback = int (*)(DvdAudioError error, void* context);

class CDSLibDvdAudioEncoder : public CDSLibBaseThread {
public:
    static constexpr int kStateNeverRun = -1;
    static constexpr int kStateRunning = 13;
    static constexpr int kStateFinished = 11;
    // A tag's value reaches the output file cut to this many characters.
    static constexpr int kTagValueCharacters = 159;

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
    enum class SegmentOutcome { Next, SkipTask, EndRun };

    HRESULT StopGraph();
    HRESULT ClearTaskFilters();
    void ReleaseSegmentFilters();
    HRESULT SetUpOutput(DvdAudioTask& task);
    HRESULT AddEncoder(const DvdAudioTask& task, IUnknown** settings, IUnknown** tags);
    HRESULT ApplyEncoderSettings(DvdAudioTask& task, IUnknown* settings);
    HRESULT RunTask(std::size_t index);
    SegmentOutcome RunSegment(SegmentPlace place, HRESULT* runResult);
    HRESULT OpenSegment(const DvdAudioSegment& segment, HRESULT* runResult);
    HRESULT OpenCdSegment(const DvdAudioSegment& segment);
    HRESULT LoadCdSource(const std::string& path);
    HRESULT OpenDvdSegment(const DvdAudioSegment& segment);
    HRESULT LoadDvdSource(const DvdAudioSegment& segment);
    HRESULT SelectDvdTitle(const DvdAudioSegment& segment);
    HRESULT ChooseDvdAudioPin(const DvdAudioSegment& segment, IPin** pin);
    HRESULT AddDvdDecoder(IPin* pin);
    HRESULT ConnectSegment();
    HRESULT InsertTransformer(IPin* output);
    void SetSegmentMode(BOOL on);
    // S_OK when done or aborted; a filter's failure that ended the stream.
    HRESULT PollUntilDone(SegmentPlace place);
    HRESULT StreamError(IMediaEvent* events);
    void SendProgress(SegmentPlace place);
    LONGLONG ReadBytesWritten(std::size_t task);
    // The error callback's result (0 without one).
    int ReportError(HRESULT hr, const char* message, SegmentPlace place, const DvdAudioSegment* segment);
    HRESULT FinishFile();
    // Finishes the task's file; a failure not yet reported for the task
    // goes to the error callback with the last segment run.
    void FinishTaskFile(SegmentPlace last, bool reported);
    IPin* TargetInput();

    std::atomic<int> m_state{kStateNeverRun};
    std::atomic<bool> m_abort{false};
    CCriticalSection m_callbackLock;
    std::atomic<DWORD> m_pollMilliseconds{500};
    LONGLONG m_runTotal = 0;
    DvdAudioProgress m_progress;
    LONG m_bitRate = -1, m_channels = -1, m_sampleRate = -1;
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
    std::mutex m_taskFieldsLock; // what the worker writes into the tasks (format, bytes written)
    CDSLibGraph m_graph;
    IBaseFilter* m_writer = nullptr;
    IBaseFilter* m_encoder = nullptr;
    IBaseFilter* m_transformer = nullptr;
    CLSID m_transformerClsid;
    CMediaType m_connectionType;
    WAVEFORMATEX m_wantedFormat{};
    IBaseFilter* m_source = nullptr;
    IBaseFilter* m_afterSource = nullptr;
    IBaseFilter* m_cdSource = nullptr; // the run's loaded CD source, out of the graph between segments
    std::string m_cdSourcePath;
};
