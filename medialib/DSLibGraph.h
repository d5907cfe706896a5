// The graph manager that every player, converter and analyser owns: its
// COM record, its filters manager, the graph's standard control interfaces
// and its log. CDSLibGraph creates the filter graph and fills them in.
#pragma once

#include "medialib/DSLibComInit.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibLog.h"

class CDSLibBaseManager {
public:
    CDSLibBaseManager();
    virtual ~CDSLibBaseManager();
    CDSLibBaseManager(const CDSLibBaseManager&) = delete;
    CDSLibBaseManager& operator=(const CDSLibBaseManager&) = delete;

    // Creates the filter by class id and adds it under the given name, else
    // the table's friendly name, else the filter's own, else "F-<address>".
    HRESULT AddFilterByClsid(IBaseFilter** filter, REFCLSID clsid, const WCHAR* name);
    // Takes over the caller's reference; null queries the graph's own.
    HRESULT SetSeeking(IMediaSeeking* seeking);
    // No reference added.
    IMediaSeeking* GetSeeking();
    IVideoWindow* GetVideoWindow();
    IBasicAudio* GetBasicAudio();
    // Stops the graph and removes every filter.
    HRESULT ClearGraph();
    // Removes the pin's filter (the connected one for an input pin) and
    // everything upstream of it along input pin 0.
    HRESULT RemoveUpstream(IPin* pin);

    IGraphBuilder* GetGraphBuilder() const { return m_graphBuilder; }
    IFilterGraph2* GetFilterGraph() const { return m_filterGraph; }
    ICaptureGraphBuilder2* GetCaptureBuilder() const { return m_captureBuilder; }
    IMediaControl* GetMediaControl() const { return m_mediaControl; }
    IMediaPosition* GetMediaPosition() const { return m_mediaPosition; }
    IMediaEvent* GetMediaEvent() const { return m_mediaEvent; }
    IMediaEventEx* GetMediaEventEx() const { return m_mediaEventEx; }
    CDSLibFiltersManager& GetFiltersManager() { return m_filtersManager; }
    DSLibLog& GetLog() { return m_log; }
    // The COM apartment model the manager's thread obtained.
    int GetApartmentModel() const { return m_comInit.GetModel(); }

protected:
    void ReleaseInterfaces();

    CDSLibComInit m_comInit{2};
    CDSLibFiltersManager m_filtersManager;
    CCriticalSection m_lock;
    ICaptureGraphBuilder2* m_captureBuilder = nullptr;
    IGraphBuilder* m_graphBuilder = nullptr;
    IFilterGraph2* m_filterGraph = nullptr;
    IMediaControl* m_mediaControl = nullptr;
    IMediaSeeking* m_mediaSeeking = nullptr;
    IMediaPosition* m_mediaPosition = nullptr;
    IMediaEvent* m_mediaEvent = nullptr;
    IMediaEventEx* m_mediaEventEx = nullptr;
    IVideoWindow* m_videoWindow = nullptr;
    IBasicAudio* m_basicAudio = nullptr;
    DSLibLog m_log;

private:
    bool m_basicAudioAsked = false;
};

class CDSLibGraph : public CDSLibBaseManager {
public:
    CDSLibGraph();
    ~CDSLibGraph() override;
    // S_OK, or the failure that left the manager without a graph; an
    // owner ends its own construction with it.
    HRESULT GetConstructionResult() const { return m_constructionResult; }

private:
    HRESULT Build();
    HRESULT m_constructionResult;
};

// Whether the filter is in the graph: 0 in it, 1 in no graph, 2 in another;
// E_POINTER for a null filter or graph.
HRESULT DSLibFilterGraphMembership(IBaseFilter* filter, IFilterGraph* graph);
