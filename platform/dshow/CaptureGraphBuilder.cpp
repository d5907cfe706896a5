/*
 * Finds pins on filters and joins them through the graph given to SetFiltergraph, which has to be
 * called before RenderStream. RenderStream picks the source's first free output that matches, and
 * ConnectTo joins it to a filter's first free input, or lets the graph render it when there is no
 * sink. With an intermediate filter the same step is done twice, the second time from that
 * filter's first free output.
 */
#include "platform/dshow/CaptureGraphBuilder.h"

#include "platform/dshow/PinList.h"

HRESULT CCaptureGraphBuilder::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CCaptureGraphBuilder(outer), iid, out);
}

HRESULT CCaptureGraphBuilder::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_ICaptureGraphBuilder2)
        return GetInterface(static_cast<ICaptureGraphBuilder2*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CCaptureGraphBuilder::SetFiltergraph(IGraphBuilder* graph)
{
    if (!graph)
        return E_POINTER;
    // The graph can be set once; a second call fails and keeps the first graph.
    if (m_graph)
        return E_UNEXPECTED;
    m_graph = ComPtr<IGraphBuilder>(graph);
    return S_OK;
}

HRESULT CCaptureGraphBuilder::GetFiltergraph(IGraphBuilder** graph)
{
    if (!graph)
        return E_POINTER;
    *graph = ComPtr<IGraphBuilder>(m_graph).Detach();
    return *graph ? S_OK : E_UNEXPECTED;
}

// Accepts a filter or a single pin as the source. For a pin, its filter's pins are walked and the
// others skipped, so the direction must still match and index must be 0.
HRESULT CCaptureGraphBuilder::FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category,
                                      const GUID* majorType, BOOL unconnected, int index, IPin** pin)
{
    if (!source || !pin)
        return E_POINTER;
    *pin = nullptr;
    if (category)
        return E_INVALIDARG; // pin categories are not kept
    ComPtr<IBaseFilter> filter;
    ComPtr<IPin> given;
    if (FAILED(source->QueryInterface(IID_IBaseFilter, filter.PutVoid()))) {
        if (FAILED(source->QueryInterface(IID_IPin, given.PutVoid())))
            return E_INVALIDARG;
        filter = dshow::FilterOfPin(given.Get());
    }
    int found = 0;
    for (auto& candidate : dshow::PinsOf(filter.Get(), dir)) {
        if (given && candidate.Get() != given.Get())
            continue;
        if (unconnected && dshow::IsPinConnected(candidate.Get()))
            continue;
        if (majorType && !dshow::PinOffersMajorType(candidate.Get(), *majorType))
            continue;
        // The index counts just the pins that passed the tests above. With free outputs audio,
        // video, video, a video major type and index 1, the third pin is returned.
        if (found++ == index) {
            *pin = candidate.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CCaptureGraphBuilder::ConnectTo(IPin* out, IBaseFilter* sink)
{
    if (!sink)
        return m_graph->Render(out);
    ComPtr<IPin> in;
    // Asks for an unconnected input, so a sink with several inputs can be fed by repeated calls.
    HRESULT hr = FindPin(sink, PINDIR_INPUT, nullptr, nullptr, TRUE, 0, in.Put());
    return FAILED(hr) ? hr : m_graph->Connect(out, in.Get());
}

HRESULT CCaptureGraphBuilder::RenderStream(const GUID* category, const GUID* majorType, IUnknown* source,
                                           IBaseFilter* intermediate, IBaseFilter* sink)
{
    if (!m_graph)
        return E_UNEXPECTED;
    ComPtr<IPin> out;
    HRESULT hr = FindPin(source, PINDIR_OUTPUT, category, majorType, TRUE, 0, out.Put());
    if (FAILED(hr))
        return hr;
    if (!intermediate)
        return ConnectTo(out.Get(), sink);
    hr = ConnectTo(out.Get(), intermediate);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> next;
    hr = FindPin(intermediate, PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, next.Put());
    return FAILED(hr) ? hr : ConnectTo(next.Get(), sink);
}
