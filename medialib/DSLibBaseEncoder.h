// Base of the media library's encoders: one source converted into one
// output file in a graph of the encoder's own, on a worker thread, with
// progress and completion reported by callback or posted window message.
// Derived encoders make the source and the writer of their catalogues.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibBaseThread.h"
#include "medialib/DSLibBaseWriter.h"
#include "medialib/DSLibCatalogue.h"
#include "medialib/DSLibEncoderRecords.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibMpeg12EncoderProgress.h"
#include "platform/ui/Messages.h"

#include <atomic>
#include <memory>

using EncoderProgressCallback = void (*)(EncoderProgressInfo* progress, void* context);
using EncoderCompletionCallback = void (*)(EncoderCompletionInfo* completion, void* context);

class CDSLibBaseEncoder : public CDSLibBaseThread, public CDSLibBaseObject {
public:
    static constexpr int kStateIdle = -1;
    static constexpr int kStateFinished = 11;
    static constexpr int kStateRunning = 13;

    // Records of the caller's, or null for the encoder's own.
    CDSLibBaseEncoder(const char* name, LONG stopPermission, EncoderProgressInfo* progress,
                      EncoderCompletionInfo* completion, CDSLibCatalogue sources, CDSLibCatalogue writers);
    ~CDSLibBaseEncoder() override;

    // The graph's event code, EC_ERRORABORT when the output could not be finished.
    int Run() override;
    // Stops the graph; 0.
    int OnThreadExit(int runResult) override;

    // A source of the kind, replacing the one there was; E_FAIL for a kind
    // the encoder cannot make (no source kind then).
    virtual HRESULT SetSourceType(LONG kind);
    // The kind must be in the writer catalogue; the stored output path is
    // passed to the new writer.
    virtual HRESULT SetWriterType(LONG kind);
    virtual HRESULT UpdateStatistics();
    virtual DSLibLog& GetLog() { return m_graph.GetLog(); }
    virtual HRESULT GetSourceType(LONG* kind);
    virtual LONG GetStopPermission() const { return m_stopPermission; }
    // E_POINTER without writer or source; S_OK when the worker runs already.
    virtual HRESULT StartEncoding();
    // VFW_E_WRONG_STATE with a stop permission of 0.
    virtual HRESULT StopEncoding();
    // S_FALSE while running, else VFW_E_WRONG_STATE: no state of this
    // library allows a seek.
    virtual HRESULT Seek(LONGLONG position);
    // The graph's; the source's first audio duration stands in for one it cannot tell.
    virtual HRESULT GetPositions(LONGLONG* position, LONGLONG* duration);
    virtual HRESULT RunGraph() { return Seek(0); }
    virtual HRESULT StopGraph() { return Seek(0); }
    virtual HRESULT GetState(LONG* state);
    // E_FAIL without a source kind, E_POINTER without a source.
    virtual HRESULT SetSourceFile(const WCHAR* path);
    virtual HRESULT SetOutputFile(const WCHAR* path, LONG writeMode);
    virtual HRESULT SetCompletionCallback(EncoderCompletionCallback callback, void* context);
    virtual HRESULT SetProgressCallback(EncoderProgressCallback callback, void* context, DWORD intervalMs);
    virtual HRESULT SetProgressWindow(HWND window, UINT message, DWORD intervalMs);
    virtual HRESULT SetCompletionWindow(HWND window, UINT message);
    virtual HRESULT GetSourceCatalogueEntry(int index, DSLibCatalogueEntry* entry);
    virtual HRESULT GetWriterCatalogueEntry(int index, DSLibCatalogueEntry* entry);
    virtual HRESULT GetWriterType(LONG* kind);

    CDSLibGraph& GetGraph() { return m_graph; }
    CDSLibBaseWriter* GetWriter() const { return m_writer.get(); }
    CDSLibBaseObject* GetSource() const { return m_source.get(); }

    // What the poller reads: callbacks and windows are read without the lock.
    EncoderProgressInfo& Progress() { return *m_progress; }
    EncoderProgressCallback ProgressCallback() const { return m_progressCallback; }
    void* ProgressContext() const { return m_progressContext; }
    HWND ProgressWindow() const { return m_progressWindow; }
    UINT ProgressMessage() const { return m_progressMessage; }
    DWORD ProgressInterval() const { return m_progressInterval; }

protected:
    // The derived encoder's source and writer of a catalogue kind; null
    // when it cannot make one.
    virtual std::unique_ptr<CDSLibBaseObject> MakeSource(LONG kind) = 0;
    virtual std::unique_ptr<CDSLibBaseWriter> MakeWriter(LONG kind) = 0;
    virtual HRESULT LoadSource(const WCHAR* path) = 0;
    // The first audio stream's duration in seconds; a failure when there is none.
    virtual HRESULT SourceAudioSeconds(double* seconds) = 0;
    // Stops the worker whatever the stop permission; the writer finishes.
    void StopRun();
    // Deletes what the encoder owns before the graph goes (destructors of
    // derived encoders call it after StopRun).
    void ReleaseParts();
    // Has the writer finish its output: its failure (a sync or close that
    // failed, a full disk); S_FALSE without a writer or for one that writes
    // no file of its own (E_NOTIMPL).
    HRESULT FinishOutput();

    CCriticalSection m_lock;
    CDSLibGraph m_graph;
    CDSLibMpeg12EncoderProgress m_poller{*this};
    std::unique_ptr<CDSLibBaseObject> m_source;
    std::unique_ptr<CDSLibBaseWriter> m_writer;

private:
    // The writer finishes, the records and the caller learn the event code:
    // EC_ERRORABORT when the output could not be finished. That code.
    LONG Complete(LONG eventCode);
    bool StopFlag() const { return m_stop.load(); }

    CDSLibCatalogue m_sources;
    CDSLibCatalogue m_writers;
    LONG m_sourceKind = -1;
    LONG m_writerKind = -1;
    LONG m_stopPermission;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_state{kStateIdle};
    EncoderProgressInfo m_ownProgress;
    EncoderCompletionInfo m_ownCompletion;
    EncoderProgressInfo* m_progress;
    EncoderCompletionInfo* m_completion;
    int64_t m_startSeconds = 0;
    EncoderCompletionCallback m_completionCallback = nullptr;
    void* m_completionContext = nullptr;
    HWND m_completionWindow = nullptr;
    UINT m_completionMessage = 0;
    EncoderProgressCallback m_progressCallback = nullptr;
    void* m_progressContext = nullptr;
    DWORD m_progressInterval = 0;
    HWND m_progressWindow = nullptr;
    UINT m_progressMessage = 0;
    WideString m_outputPath;
    LONG m_writeMode = 0;
};
