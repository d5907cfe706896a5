// The graph that makes one file of the CD and DVD audio conversion engine:
// the task's writer and encoder, and for each of its segments the source
// (the CD source, loaded once and kept between the segments and tasks it
// runs, or a DVD source with its audio decoder) connected to them, through
// an "AudioTransformer" when the source's format is not the task's. The
// engine runs several at once, one task each.
#pragma once

#include "medialib/DSLibDvdAudioTask.h"
#include "medialib/DSLibGraph.h"
#include "platform/dshow/MediaType.h"

#include <mutex>
#include <string>

class CDSLibDvdAudioTaskGraph {
public:
    // A tag's value reaches the output file cut to this many characters.
    static constexpr int kTagValueCharacters = 159;

    // What the graph writes into a task (its format) is written under the lock.
    explicit CDSLibDvdAudioTaskGraph(std::mutex& taskFieldsLock);
    ~CDSLibDvdAudioTaskGraph();
    CDSLibDvdAudioTaskGraph(const CDSLibDvdAudioTaskGraph&) = delete;
    CDSLibDvdAudioTaskGraph& operator=(const CDSLibDvdAudioTaskGraph&) = delete;

    // Stopped and without a clock, so that a run goes as fast as its filters.
    HRESULT Prepare();
    // Releases the task's filters and empties the graph.
    HRESULT Clear();
    // The disc may change before the next run.
    void ReleaseCdSource();
    // The writer (and the encoder) for the task's file, format and tags.
    HRESULT SetUpOutput(DvdAudioTask& task);
    // A segment of no known kind sets *runResult to E_INVALIDARG: it ends the run.
    HRESULT OpenSegment(const DvdAudioSegment& segment, HRESULT* runResult);
    HRESULT ConnectSegment();
    HRESULT Run();
    HRESULT Stop();
    // On, the encoder (or writer) goes on from one segment's stream to the next.
    void SetSegmentMode(BOOL on);
    // S_FALSE without a writer.
    HRESULT FinishFile();
    // The file being written goes without taking its name.
    HRESULT DiscardFile();
    // WaitForCompletion's result; *streamError the failure of the filter that
    // aborted the stream, else S_OK.
    HRESULT WaitForEnd(DWORD milliseconds, HRESULT* streamError);
    LONGLONG BytesWritten();
    void Positions(LONGLONG* current, LONGLONG* duration);

    // The library whose loading picks "VX MP3 Encoder" over "VX MP3 ACM".
    static void SetLameLibraryName(const std::string& name);

private:
    void ReleaseSegmentFilters();
    HRESULT AddEncoder(const DvdAudioTask& task, IUnknown** settings, IUnknown** tags);
    HRESULT ApplyEncoderSettings(DvdAudioTask& task, IUnknown* settings);
    HRESULT OpenCdSegment(const DvdAudioSegment& segment);
    HRESULT LoadCdSource(const std::string& path);
    HRESULT OpenDvdSegment(const DvdAudioSegment& segment);
    HRESULT LoadDvdSource(const DvdAudioSegment& segment);
    HRESULT SelectDvdTitle(const DvdAudioSegment& segment);
    HRESULT ChooseDvdAudioPin(const DvdAudioSegment& segment, IPin** pin);
    HRESULT AddDvdDecoder(IPin* pin);
    HRESULT InsertTransformer(IPin* output);
    // The HRESULT of the filter that aborted the stream (E_FAIL when none is queued).
    HRESULT StreamError(IMediaEvent* events);
    IPin* TargetInput();

    std::mutex& m_taskFieldsLock;
    CDSLibGraph m_graph;
    IBaseFilter* m_writer = nullptr;
    IBaseFilter* m_encoder = nullptr;
    IBaseFilter* m_transformer = nullptr;
    CLSID m_transformerClsid;
    CMediaType m_connectionType;
    WAVEFORMATEX m_wantedFormat{};
    IBaseFilter* m_source = nullptr;
    IBaseFilter* m_afterSource = nullptr;
    IBaseFilter* m_cdSource = nullptr; // the loaded CD source, out of the graph between segments
    std::string m_cdSourcePath;
};
