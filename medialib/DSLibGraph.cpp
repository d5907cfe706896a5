/*
 * Owns the COM interfaces of one filter graph and the operations on it. CDSLibGraph creates the
 * graph builder while it is constructed and queries the control interfaces from it into the base
 * class's raw pointers; the base class adds, names and removes filters through them. The video
 * window and audio interfaces are queried later, on request. If a step of the construction fails,
 * the pointers are released again, so an owner has to check GetConstructionResult before it uses
 * the graph.
 */
#include "medialib/DSLibGraph.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/PinList.h"

#include <cfenv>
#include <cstdio>

namespace {

constexpr int kMaxUpstream = 1000;

template <class T>
HRESULT Query(IUnknown* from, REFIID iid, T** out)
{
    return from->QueryInterface(iid, reinterpret_cast<void**>(out));
}

} // namespace

CDSLibBaseManager::CDSLibBaseManager()
{
    // The setting belongs to the calling thread, so floating-point traps are masked just on the
    // thread that constructs the manager.
    fedisableexcept(FE_ALL_EXCEPT);
}

CDSLibBaseManager::~CDSLibBaseManager()
{
    ReleaseInterfaces();
}

void CDSLibBaseManager::ReleaseInterfaces()
{
    SafeRelease(m_basicAudio);
    SafeRelease(m_videoWindow);
    SafeRelease(m_mediaEventEx);
    SafeRelease(m_mediaEvent);
    SafeRelease(m_mediaPosition);
    SafeRelease(m_mediaSeeking);
    SafeRelease(m_mediaControl);
    SafeRelease(m_filterGraph);
    SafeRelease(m_graphBuilder);
    SafeRelease(m_captureBuilder);
}

// The graph keeps its own reference, so with a null out the filter is left to the graph alone. A
// name passed in is used even when it is empty; the fallbacks are for a null name.
HRESULT CDSLibBaseManager::AddFilterByClsid(IBaseFilter** out, REFCLSID clsid, const WCHAR* name)
{
    if (!m_filterGraph)
        return E_POINTER;
    ComPtr<IBaseFilter> filter;
    HRESULT hr = m_filtersManager.CreateFilter(clsid, filter.Put());
    if (FAILED(hr))
        return hr;
    WideString chosen;
    if (name)
        chosen = name;
    else if (std::optional<WideString> known = m_filtersManager.GetFilterName(clsid))
        chosen = *known;
    else {
        FILTER_INFO info{};
        if (SUCCEEDED(filter->QueryFilterInfo(&info))) {
            chosen = info.achName;
            // QueryFilterInfo hands over a reference to the graph, if the filter is in one.
            SafeRelease(info.pGraph);
        }
        if (chosen.empty()) {
            char text[41];
            std::snprintf(text, sizeof(text), "F-%p", static_cast<void*>(filter.Get()));
            chosen = ToWideText(text);
        }
    }
    hr = m_filterGraph->AddFilter(filter.Get(), chosen.c_str());
    if (FAILED(hr))
        return hr;
    if (out)
        *out = filter.Detach();
    return S_OK;
}

HRESULT CDSLibBaseManager::SetSeeking(IMediaSeeking* seeking)
{
    CAutoLock lock(m_lock);
    SafeRelease(m_mediaSeeking);
    if (seeking) {
        m_mediaSeeking = seeking;
        return S_OK;
    }
    if (!m_graphBuilder)
        return E_POINTER;
    return Query(m_graphBuilder, IID_IMediaSeeking, &m_mediaSeeking);
}

IMediaSeeking* CDSLibBaseManager::GetSeeking()
{
    CAutoLock lock(m_lock);
    return m_mediaSeeking;
}

IVideoWindow* CDSLibBaseManager::GetVideoWindow()
{
    // Asked again while the graph has no video renderer: one may come.
    if (!m_videoWindow && m_graphBuilder)
        Query(m_graphBuilder, IID_IVideoWindow, &m_videoWindow);
    return m_videoWindow;
}

IBasicAudio* CDSLibBaseManager::GetBasicAudio()
{
    // Asked once: the flag is set before the query, so a null result is kept too, unlike the video
    // window's.
    if (!m_basicAudioAsked && m_graphBuilder) {
        m_basicAudioAsked = true;
        Query(m_graphBuilder, IID_IBasicAudio, &m_basicAudio);
    }
    return m_basicAudio;
}

HRESULT CDSLibBaseManager::ClearGraph()
{
    if (!m_graphBuilder || !m_mediaControl)
        return E_POINTER;
    m_mediaControl->Stop();
    for (;;) {
        // Removing a filter puts an enumerator out of step with the graph, so each pass opens a
        // new one and takes its first filter until none is left.
        ComPtr<IEnumFilters> filters;
        HRESULT hr = m_graphBuilder->EnumFilters(filters.Put());
        if (FAILED(hr))
            return hr;
        ComPtr<IBaseFilter> first;
        if (filters->Next(1, first.Put(), nullptr) != S_OK)
            return S_OK;
        hr = m_graphBuilder->RemoveFilter(first.Get());
        if (FAILED(hr))
            return hr;
    }
}

// With source, splitter, decoder and renderer in a row, the renderer's input pin removes decoder,
// splitter and source and leaves the renderer; the decoder's output pin removes the same three. A
// failure part-way leaves the filters removed so far out of the graph.
HRESULT CDSLibBaseManager::RemoveUpstream(IPin* pin)
{
    if (!pin || !m_graphBuilder)
        return E_POINTER;
    ComPtr<IBaseFilter> filter;
    if (dshow::DirectionOf(pin) == PINDIR_OUTPUT) {
        filter = dshow::FilterOfPin(pin);
    } else {
        ComPtr<IPin> peer;
        if (FAILED(pin->ConnectedTo(peer.Put())))
            return VFW_E_NOT_CONNECTED;
        filter = dshow::FilterOfPin(peer.Get());
    }
    for (int removed = 0; filter && removed < kMaxUpstream; ++removed) {
        // Looked up before the removal, which breaks the connection that leads to it.
        ComPtr<IBaseFilter> upstream;
        auto inputs = dshow::PinsOf(filter.Get(), PINDIR_INPUT);
        ComPtr<IPin> peer;
        if (!inputs.empty() && SUCCEEDED(inputs[0]->ConnectedTo(peer.Put())))
            upstream = dshow::FilterOfPin(peer.Get());
        HRESULT hr = m_graphBuilder->RemoveFilter(filter.Get());
        if (FAILED(hr))
            return hr;
        filter = upstream;
    }
    return S_OK;
}

CDSLibGraph::CDSLibGraph() : m_constructionResult(Build())
{
    if (FAILED(m_constructionResult))
        ReleaseInterfaces();
}

HRESULT CDSLibGraph::Build()
{
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_graphBuilder));
    if (SUCCEEDED(hr))
        hr = Query(m_graphBuilder, IID_IFilterGraph2, &m_filterGraph);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                              reinterpret_cast<void**>(&m_captureBuilder));
    if (SUCCEEDED(hr))
        hr = Query(m_graphBuilder, IID_IMediaControl, &m_mediaControl);
    if (SUCCEEDED(hr))
        hr = Query(m_graphBuilder, IID_IMediaEvent, &m_mediaEvent);
    if (SUCCEEDED(hr))
        hr = Query(m_graphBuilder, IID_IMediaEventEx, &m_mediaEventEx);
    if (SUCCEEDED(hr))
        hr = Query(m_graphBuilder, IID_IMediaSeeking, &m_mediaSeeking);
    if (SUCCEEDED(hr))
        hr = Query(m_graphBuilder, IID_IMediaPosition, &m_mediaPosition);
    if (SUCCEEDED(hr))
        hr = m_captureBuilder->SetFiltergraph(m_graphBuilder);
    return SUCCEEDED(hr) ? S_OK : hr;
}

// The base destructor goes over the same pointers again, so each must be null after its release
// here.
CDSLibGraph::~CDSLibGraph()
{
    SafeRelease(m_mediaControl);
    SafeRelease(m_mediaSeeking);
    SafeRelease(m_mediaPosition);
    SafeRelease(m_mediaEvent);
    SafeRelease(m_mediaEventEx);
    SafeRelease(m_videoWindow);
    SafeRelease(m_basicAudio);
    SafeRelease(m_filterGraph);
    SafeRelease(m_captureBuilder);
    SafeRelease(m_graphBuilder);
}

// The three answers are all success codes, so callers must compare the value rather than use
// SUCCEEDED. The graph reported by QueryFilterInfo comes with a reference, which is given back
// after the comparison.
HRESULT DSLibFilterGraphMembership(IBaseFilter* filter, IFilterGraph* graph)
{
    if (!filter || !graph)
        return E_POINTER;
    FILTER_INFO info{};
    HRESULT hr = filter->QueryFilterInfo(&info);
    if (FAILED(hr))
        return hr;
    HRESULT result = !info.pGraph ? 1 : info.pGraph == graph ? 0 : 2;
    SafeRelease(info.pGraph);
    return result;
}
