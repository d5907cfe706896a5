/*
 * Runs one encoding on a worker thread. The caller picks a source kind, a source file, a writer
 * kind and an output path; StartEncoding then resets the run's state and starts the thread, and
 * Run plays the graph until it completes or the stop flag is set. Run ends in Complete, which has
 * the writer finish its output before the completion record, callback and window message go out.
 * The setters, StartEncoding and StopRun hold m_lock, while the worker follows the atomics m_stop
 * and m_state without it.
 */
#include "medialib/DSLibBaseEncoder.h"

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/ui/Window.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {

// The steady clock does not follow changes of the system time, so only differences of two values
// have a meaning. Whole seconds are cut, not rounded: a run of 1.9 seconds may count as 1 or 2.
int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Longest single wait for the graph, so Run looks at the stop flag about five times a second.
constexpr DWORD kCompletionStepMs = 200;

} // namespace

CDSLibBaseEncoder::CDSLibBaseEncoder(const char* name, LONG stopPermission, EncoderProgressInfo* progress,
                                     EncoderCompletionInfo* completion, CDSLibCatalogue sources,
                                     CDSLibCatalogue writers)
    : CDSLibBaseObject(nullptr, name), m_sources(std::move(sources)), m_writers(std::move(writers)),
      m_stopPermission(stopPermission), m_progress(progress ? progress : &m_ownProgress),
      m_completion(completion ? completion : &m_ownCompletion)
{
    SetName(name);
}

CDSLibBaseEncoder::~CDSLibBaseEncoder()
{
    // The worker goes first, because Run still uses the graph and the writer.
    StopRun();
    ReleaseParts();
}

void CDSLibBaseEncoder::ReleaseParts()
{
    m_poller.Stop();
    m_source.reset();
    m_writer.reset();
}

int CDSLibBaseEncoder::Run()
{
    IMediaControl* control = m_graph.GetMediaControl();
    IMediaEvent* events = m_graph.GetMediaEvent();
    // A stop requested before the graph plays ends the run here. Neither this exit nor a failed
    // Run of the graph reaches Complete, so no completion is reported for them.
    if (!control || !events || StopFlag()) {
        m_state = kStateIdle;
        return E_POINTER;
    }
    control->Stop();
    HRESULT hr = control->Run();
    if (FAILED(hr)) {
        m_state = kStateIdle;
        return hr;
    }
    m_state = kStateRunning;
    LONG code = 0;
    while (!StopFlag()) {
        hr = events->WaitForCompletion(kCompletionStepMs, &code);
        // E_ABORT means that the 200 ms passed without a completion; any other result, a failure
        // included, ends the wait.
        if (hr != E_ABORT)
            break;
        std::this_thread::yield();
    }
    OAFilterState state = State_Stopped;
    // A graph goes on running after it has signalled completion, so it is stopped before the
    // writer finishes. A timeout of 0 does not wait, and a graph still in transition answers
    // something other than S_OK and is stopped too.
    if (control->GetState(0, &state) != S_OK || state != State_Stopped)
        control->Stop();
    return Complete(code);
}

HRESULT CDSLibBaseEncoder::FinishOutput()
{
    const HRESULT hr = m_writer ? m_writer->FinishFile() : S_FALSE;
    // S_FALSE is a success code, so Complete keeps the event code of a run that has no file to
    // finish.
    return hr == E_NOTIMPL ? S_FALSE : hr;
}

LONG CDSLibBaseEncoder::Complete(LONG eventCode)
{
    m_poller.Stop();
    if (FAILED(FinishOutput())) // the output is not whole: the run failed as a failed write would
        eventCode = EC_ERRORABORT;
    m_completion->Set(eventCode, NowSeconds() - m_startSeconds);
    if (m_completionCallback)
        m_completionCallback(m_completion, m_completionContext);
    if (m_completionWindow) {
        // The message is handled later, on the window's thread, so it carries a heap copy of the
        // record that the receiver must delete. If posting fails nobody receives it, and it is
        // deleted here.
        auto* copy = new EncoderCompletionInfo(*m_completion);
        if (!PostMessage(m_completionWindow, m_completionMessage, 0, reinterpret_cast<LPARAM>(copy)))
            delete copy;
    }
    // Set last, so a caller that polls GetState sees the finished state only after the callback
    // has returned.
    m_state = kStateFinished;
    return eventCode;
}

int CDSLibBaseEncoder::OnThreadExit(int)
{
    if (IMediaControl* control = m_graph.GetMediaControl())
        control->Stop();
    return 0;
}

HRESULT CDSLibBaseEncoder::SetSourceType(LONG kind)
{
    std::lock_guard lock(m_lock);
    m_source.reset();
    // A failed change leaves neither source nor kind, unlike SetWriterType, which keeps the old
    // writer.
    m_sourceKind = -1;
    if (FAILED(m_sources.HasKind(kind)) || !(m_source = MakeSource(kind)))
        return E_FAIL;
    m_sourceKind = kind;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetWriterType(LONG kind)
{
    std::lock_guard lock(m_lock);
    if (FAILED(m_writers.HasKind(kind)))
        return E_FAIL;
    std::unique_ptr<CDSLibBaseWriter> writer = MakeWriter(kind);
    if (!writer)
        return E_FAIL;
    m_writer = std::move(writer);
    m_writerKind = kind;
    if (!m_outputPath.empty())
        m_writer->SetOutputFile(m_outputPath.c_str(), m_writeMode);
    return S_OK;
}

HRESULT CDSLibBaseEncoder::UpdateStatistics()
{
    GUID format = GUID_NULL;
    if (IMediaSeeking* seeking = m_graph.GetSeeking())
        seeking->GetTimeFormat(&format);
    m_progress->SetTimeFormat(format);
    DSLibWriterStatistics statistics;
    if (m_writer && SUCCEEDED(m_writer->GetStatistics(&statistics))) {
        m_progress->SetWriterValues(statistics.firstValue, statistics.secondValue);
        m_progress->SetWriterCounts(statistics.firstCount, statistics.secondCount);
        if (statistics.outputFile.size() > 1)
            m_progress->SetOutputFile(ToNarrowText(statistics.outputFile));
    }
    m_progress->SetElapsedSeconds(NowSeconds() - m_startSeconds);
    return S_OK;
}

HRESULT CDSLibBaseEncoder::GetSourceType(LONG* kind)
{
    if (!kind)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *kind = m_sourceKind;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::StartEncoding()
{
    std::lock_guard lock(m_lock);
    if (!m_writer || !m_source)
        return E_POINTER;
    if (IsRunning())
        return S_OK;
    if (IMediaControl* control = m_graph.GetMediaControl())
        control->Stop();
    ComPtr<IMediaFilter> filter;
    IFilterGraph2* graph = m_graph.GetFilterGraph();
    // Without a reference clock renderers do not wait for presentation times, so the graph runs as
    // fast as its filters can work.
    if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, filter.PutVoid())))
        filter->SetSyncSource(nullptr);
    m_writer->SetOutputFile(m_outputPath.c_str(), m_writeMode);
    m_startSeconds = NowSeconds();
    m_state = kStateIdle;
    // Must be cleared before Start: a flag left over from StopRun would end the new run at once.
    m_stop = false;
    return Start() == 1 ? S_OK : E_FAIL;
}

HRESULT CDSLibBaseEncoder::StopEncoding()
{
    // The permission binds this call only; the destructor goes straight to StopRun.
    if (m_stopPermission == 0)
        return VFW_E_WRONG_STATE;
    StopRun();
    return S_OK;
}

void CDSLibBaseEncoder::StopRun()
{
    std::lock_guard lock(m_lock);
    const int state = m_state.load();
    // Set before the graph is stopped, so the loop in Run ends even if the graph sends no
    // completion event.
    m_stop = true;
    if (IsRunning() && state != kStateIdle && state != kStateFinished) {
        if (IMediaControl* control = m_graph.GetMediaControl())
            control->Stop();
    }
    Join();
}

HRESULT CDSLibBaseEncoder::Seek(LONGLONG)
{
    std::lock_guard lock(m_lock);
    const int state = m_state.load();
    // Finished (11) and running (13) lie in the range and give S_FALSE; idle (-1) gives
    // VFW_E_WRONG_STATE.
    return state >= 10 && state <= 13 ? S_FALSE : VFW_E_WRONG_STATE;
}

HRESULT CDSLibBaseEncoder::GetPositions(LONGLONG* position, LONGLONG* duration)
{
    if (!position || !duration)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *position = 0;
    *duration = 0;
    IMediaSeeking* seeking = m_graph.GetSeeking();
    if (seeking)
        seeking->GetCurrentPosition(position);
    if (seeking && SUCCEEDED(seeking->GetDuration(duration)))
        return S_OK;
    double seconds = 0;
    HRESULT hr = m_source ? SourceAudioSeconds(&seconds) : E_POINTER;
    if (SUCCEEDED(hr))
        *duration = static_cast<LONGLONG>(seconds * 10000000.0);
    // The fallback counts in units of 100 ns: 2.5 seconds become 25000000. The position read from
    // the graph is kept.
    return hr;
}

HRESULT CDSLibBaseEncoder::GetState(LONG* state)
{
    if (!state)
        return E_POINTER;
    *state = m_state.load();
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetSourceFile(const WCHAR* path)
{
    if (!path)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    if (m_sourceKind < 0)
        return E_FAIL;
    if (!m_source)
        return E_POINTER;
    return LoadSource(path);
}

HRESULT CDSLibBaseEncoder::SetOutputFile(const WCHAR* path, LONG writeMode)
{
    if (!path)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    // The path is stored only once the writer has taken it, so a refused one leaves the earlier
    // path in force. Without a writer it is stored for SetWriterType and StartEncoding to pass on.
    HRESULT hr = m_writer ? m_writer->SetOutputFile(path, writeMode) : S_OK;
    if (SUCCEEDED(hr)) {
        m_outputPath = path;
        m_writeMode = writeMode;
    }
    return hr;
}

HRESULT CDSLibBaseEncoder::SetCompletionCallback(EncoderCompletionCallback callback, void* context)
{
    if (!callback)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    m_completionCallback = callback;
    m_completionContext = context;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetProgressCallback(EncoderProgressCallback callback, void* context, DWORD intervalMs)
{
    if (!callback)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    m_progressCallback = callback;
    m_progressContext = context;
    m_progressInterval = intervalMs;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetProgressWindow(HWND window, UINT message, DWORD intervalMs)
{
    if (!window)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    m_progressWindow = window;
    m_progressMessage = message;
    // Shared with the progress callback: whichever is set last decides the interval for both.
    m_progressInterval = intervalMs;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::SetCompletionWindow(HWND window, UINT message)
{
    if (!window)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    m_completionWindow = window;
    m_completionMessage = message;
    return S_OK;
}

HRESULT CDSLibBaseEncoder::GetSourceCatalogueEntry(int index, DSLibCatalogueEntry* entry)
{
    return m_sources.GetEntry(index, entry);
}

HRESULT CDSLibBaseEncoder::GetWriterCatalogueEntry(int index, DSLibCatalogueEntry* entry)
{
    return m_writers.GetEntry(index, entry);
}

HRESULT CDSLibBaseEncoder::GetWriterType(LONG* kind)
{
    if (!kind)
        return E_POINTER;
    std::lock_guard lock(m_lock);
    *kind = m_writerKind;
    return S_OK;
}
