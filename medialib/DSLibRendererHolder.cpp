/*
 * Keeps one renderer filter for a manager's graph: creates it, adds it, connects it, and can take
 * it out and put it back later. Disconnecting remembers the upstream pin in m_disconnectedPin, and
 * ConnectRendererAgain uses that pin to restore the link, so the two calls form a pair. Preparing
 * a new connection or removing the renderer forgets the kept pins. The public steps shown take
 * m_lock, and the methods ending in Locked expect it to be held.
 */
#include "medialib/DSLibRendererHolder.h"

#include "platform/dshow/PinList.h"

CDSLibRendererHolder::CDSLibRendererHolder(IUnknown* outer, const char* name, CDSLibBaseManager* manager,
                                           const WCHAR* rendererName, std::vector<CLSID> choices)
    : CDSLibBaseObject(outer, name), m_manager(manager), m_rendererName(rendererName), m_choices(std::move(choices))
{
}

IFilterGraph2* CDSLibRendererHolder::Graph() const
{
    return m_manager ? m_manager->GetFilterGraph() : nullptr;
}

HRESULT CDSLibRendererHolder::AnswerInterface(REFIID iid, void** out, REFIID own, IUnknown* face)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (iid == own)
        return GetInterface(face, out);
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

// S_OK means the renderer existed already, S_FALSE that it was created now, so callers can tell a
// new one. The choices are tried in order and the first that can be created wins; an empty list
// gives E_FAIL.
HRESULT CDSLibRendererHolder::CreateRendererLocked()
{
    if (!m_manager)
        return E_POINTER;
    IFilterGraph2* graph = m_manager->GetFilterGraph();
    if (!graph)
        return E_NOINTERFACE;
    if (m_renderer)
        return RendererInGraph() ? S_OK : graph->AddFilter(m_renderer.Get(), m_rendererName);
    HRESULT hr = E_FAIL;
    m_clsid = GUID_NULL;
    for (const CLSID& clsid : m_choices) {
        hr = m_manager->GetFiltersManager().CreateFilter(clsid, m_renderer.Put());
        if (SUCCEEDED(hr)) {
            m_clsid = clsid;
            break;
        }
    }
    if (SUCCEEDED(hr))
        hr = graph->AddFilter(m_renderer.Get(), m_rendererName);
    return FAILED(hr) ? hr : S_FALSE;
}

HRESULT CDSLibRendererHolder::RemoveRendererLocked()
{
    if (!Graph())
        return E_NOINTERFACE;
    // The value 1 is S_FALSE: nothing to do, but no failure.
    if (!m_renderer)
        return 1;
    m_keptPin.Reset();
    m_disconnectedPin.Reset();
    HRESULT hr = RendererInGraph() ? Graph()->RemoveFilter(m_renderer.Get()) : S_OK;
    m_renderer.Reset();
    return hr;
}

HRESULT CDSLibRendererHolder::RemoveChain()
{
    CAutoLock lock(m_lock);
    ComPtr<IPin> input = InputOf(m_renderer.Get());
    if (!Graph() || !input)
        return E_FAIL;
    return m_manager->RemoveUpstream(input.Get());
}

HRESULT CDSLibRendererHolder::AddAndConnect(IPin* upstream)
{
    HRESULT hr = Graph()->AddFilter(m_renderer.Get(), m_rendererName);
    return FAILED(hr) ? hr : Graph()->Connect(upstream, InputOf(m_renderer.Get()).Get());
}

void CDSLibRendererHolder::DropRendererAndPin(ComPtr<IPin>& pin)
{
    if (RendererInGraph())
        Graph()->RemoveFilter(m_renderer.Get());
    m_renderer.Reset();
    pin.Reset();
}

// Returns 1 unless the renderer exists outside the graph, unconnected, with a pin to go back to.
// If reconnecting fails, both renderer and pin are dropped, so a later attempt starts from a new
// renderer.
HRESULT CDSLibRendererHolder::ConnectKeptPin(ComPtr<IPin>& pin)
{
    if (!Graph() || !m_renderer || !pin || RendererInGraph() || UpstreamOf(m_renderer.Get()))
        return 1;
    HRESULT hr = AddAndConnect(pin.Get());
    if (FAILED(hr))
        DropRendererAndPin(pin);
    // Folds other success codes of Connect into S_OK, because ConnectRendererAgain treats anything
    // else as not connected.
    return FAILED(hr) ? hr : S_OK;
}

void CDSLibRendererHolder::DisconnectKeepingPin()
{
    IFilterGraph2* graph = Graph();
    // Must be read before disconnecting, as the renderer's input no longer knows its peer
    // afterwards.
    m_disconnectedPin = UpstreamOf(m_renderer.Get());
    if (m_disconnectedPin)
        graph->Disconnect(m_disconnectedPin.Get());
    // Disconnect breaks one side of a link only, so the renderer's input needs its own call.
    graph->Disconnect(InputOf(m_renderer.Get()).Get());
    if (FAILED(graph->RemoveFilter(m_renderer.Get())))
        DropRendererAndPin(m_disconnectedPin);
}

HRESULT CDSLibRendererHolder::PrepareConnectLocked(IPin* upstream, ComPtr<IPin>& input)
{
    if (!Graph() || !upstream)
        return E_POINTER;
    m_keptPin.Reset();
    m_disconnectedPin.Reset();
    HRESULT hr = CreateRendererLocked();
    if (FAILED(hr))
        return hr;
    input = InputOf(m_renderer.Get());
    // Passes on the S_OK or S_FALSE of CreateRendererLocked.
    return input ? hr : E_FAIL;
}

HRESULT CDSLibRendererHolder::DisconnectRenderer()
{
    CAutoLock lock(m_lock);
    if (!CanDisconnect())
        return 1;
    // The hook runs while the renderer is still connected; its counterpart below runs after the
    // link is back.
    OnDisconnecting();
    DisconnectKeepingPin();
    return S_OK;
}

HRESULT CDSLibRendererHolder::ConnectRendererAgain()
{
    CAutoLock lock(m_lock);
    HRESULT hr = ConnectKeptPin(m_disconnectedPin);
    if (hr != S_OK)
        return hr;
    m_disconnectedPin.Reset();
    OnConnectedAgain();
    return S_OK;
}

bool CDSLibRendererHolder::RendererInGraph() const
{
    return m_renderer && DSLibFilterGraphMembership(m_renderer.Get(), Graph()) == 0;
}

ComPtr<IPin> CDSLibRendererHolder::InputOf(IBaseFilter* filter)
{
    if (!filter)
        return {};
    auto inputs = dshow::PinsOf(filter, PINDIR_INPUT);
    // Only the first input pin counts; a filter without one gives an empty pointer.
    return inputs.empty() ? ComPtr<IPin>() : inputs[0];
}

ComPtr<IPin> CDSLibRendererHolder::UpstreamOf(IBaseFilter* filter)
{
    ComPtr<IPin> input = InputOf(filter);
    ComPtr<IPin> peer;
    if (input)
        input->ConnectedTo(peer.Put());
    return peer;
}
