/*
 * Runs the audio renderer at the end of a graph: creates it, connects it, takes it out and puts it
 * back. The public volume and balance calls go through the manager's IBasicAudio, while saving and
 * restoring levels uses the renderer filter itself. DetachRenderer stores the upstream pin and the
 * levels, and ReattachRenderer uses up that pin, so each detach allows one reattach. The methods
 * hold m_lock while they work on this state; SaveLevels and RestoreLevels rely on their caller for
 * it.
 */
#include "medialib/DSLibBaseAudioRenderer.h"

CDSLibBaseAudioRenderer::CDSLibBaseAudioRenderer(IUnknown* outer, const char* name, CDSLibBaseManager* manager,
                                                 void* ownerData)
    : CDSLibRendererHolder(outer, name, manager, u"AudioRnd", {CLSID_DSoundRender, CLSID_AudioRender}),
      m_ownerData(ownerData)
{
    // GetRendererClsid therefore answers with the DirectSound id even before a renderer exists.
    m_clsid = CLSID_DSoundRender;
}

CDSLibBaseAudioRenderer::~CDSLibBaseAudioRenderer()
{
    CAutoLock lock(m_lock);
    // The pin references go first, so this object holds none of them while the filter leaves the
    // graph.
    m_keptPin.Reset();
    m_disconnectedPin.Reset();
    if (RendererInGraph())
        Graph()->RemoveFilter(m_renderer.Get());
}

HRESULT CDSLibBaseAudioRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerInterface(iid, out, IID_IDSLibBaseAudioRenderer, static_cast<IDSLibBaseAudioRenderer*>(this));
}

HRESULT CDSLibBaseAudioRenderer::CreateRenderer()
{
    CAutoLock lock(m_lock);
    HRESULT hr = CreateRendererLocked();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ConnectAudio(IPin* upstream)
{
    CAutoLock lock(m_lock);
    ComPtr<IPin> input;
    HRESULT hr = PrepareConnectLocked(upstream, input);
    if (FAILED(hr))
        return hr;
    IFilterGraph2* graph = Graph();
    ComPtr<IPin> peer = UpstreamOf(m_renderer.Get());
    // Breaking and rebuilding the link by hand is needed only for a different pin.
    if (peer.Get() == upstream)
        return graph->Reconnect(upstream);
    // Each Disconnect call covers one end, so the old upstream pin and the renderer's input both
    // need one.
    if (peer) {
        graph->Disconnect(peer.Get());
        graph->Disconnect(input.Get());
    }
    // The results above are ignored, so the connection is looked up again; if it still stands,
    // connecting would fail anyway.
    if (UpstreamOf(m_renderer.Get()))
        return E_FAIL;
    return graph->Connect(upstream, input.Get());
}

HRESULT CDSLibBaseAudioRenderer::HasRenderer()
{
    CAutoLock lock(m_lock);
    return m_renderer ? S_OK : E_POINTER;
}

HRESULT CDSLibBaseAudioRenderer::UseAsClock()
{
    CAutoLock lock(m_lock);
    if (!m_manager || !m_renderer)
        return E_POINTER;
    IFilterGraph2* graph = Graph();
    if (!graph)
        return E_NOINTERFACE;
    // A renderer without IReferenceClock ends the call here, leaving the graph's clock unchanged.
    // Setting the clock on the graph's IMediaFilter passes it on to the filters.
    ComPtr<IReferenceClock> clock;
    HRESULT hr = m_renderer.As(IID_IReferenceClock, clock);
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaFilter> filter;
    hr = graph->QueryInterface(IID_IMediaFilter, filter.PutVoid());
    return FAILED(hr) ? hr : filter->SetSyncSource(clock.Get());
}

HRESULT CDSLibBaseAudioRenderer::RemoveRenderer()
{
    CAutoLock lock(m_lock);
    return RemoveRendererLocked();
}

HRESULT CDSLibBaseAudioRenderer::DetachRenderer()
{
    CAutoLock lock(m_lock);
    if (!RendererInGraph())
        return 1;
    // Pin and levels must be read now: removing the filter breaks its connections, and Reset drops
    // the renderer.
    m_keptPin = UpstreamOf(m_renderer.Get());
    SaveLevels();
    Graph()->RemoveFilter(m_renderer.Get());
    m_renderer.Reset();
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ReattachRenderer()
{
    CAutoLock lock(m_lock);
    if (!m_keptPin)
        return 1;
    HRESULT hr = CreateRendererLocked();
    // The levels return only after a successful connection.
    if (SUCCEEDED(hr))
        hr = Graph()->Connect(m_keptPin.Get(), InputOf(m_renderer.Get()).Get());
    if (SUCCEEDED(hr))
        RestoreLevels();
    // The pin is dropped on failure too, so a second call returns 1 instead of trying again.
    m_keptPin.Reset();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ReconnectWithType(const AM_MEDIA_TYPE* mt)
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = Graph();
    if (!m_renderer || !graph)
        return E_POINTER;
    ComPtr<IPin> input = InputOf(m_renderer.Get());
    ComPtr<IPin> upstream = UpstreamOf(m_renderer.Get());
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    // The present type is copied before the link is touched, as the fallback when mt is null or
    // refused. Success therefore does not prove that mt is in use.
    CMediaType current;
    HRESULT hr = input->ConnectionMediaType(&current);
    if (FAILED(hr))
        return hr;
    if (mt && SUCCEEDED(graph->ReconnectEx(upstream.Get(), mt)))
        return S_OK;
    return graph->ReconnectEx(upstream.Get(), &current);
}

// A renderer without IBasicAudio leaves the saved values alone; they start at 0, which is full
// volume and centred balance.
void CDSLibBaseAudioRenderer::SaveLevels()
{
    ComPtr<IBasicAudio> audio;
    if (FAILED(m_renderer.As(IID_IBasicAudio, audio)))
        return;
    audio->get_Volume(&m_savedVolume);
    audio->get_Balance(&m_savedBalance);
}

void CDSLibBaseAudioRenderer::RestoreLevels()
{
    ComPtr<IBasicAudio> audio;
    if (FAILED(m_renderer.As(IID_IBasicAudio, audio)))
        return;
    audio->put_Volume(m_savedVolume);
    audio->put_Balance(m_savedBalance);
}

// The lock stays held during the call, and the borrowed interface pointer is not released here.
template <class Call>
HRESULT CDSLibBaseAudioRenderer::WithAudio(Call call)
{
    CAutoLock lock(m_lock);
    IBasicAudio* audio = m_manager ? m_manager->GetBasicAudio() : nullptr;
    return audio ? call(audio) : E_FAIL;
}

HRESULT CDSLibBaseAudioRenderer::GetVolume(LONG* volume)
{
    if (!volume)
        return E_POINTER;
    return WithAudio([&](IBasicAudio* a) { return a->get_Volume(volume); });
}

HRESULT CDSLibBaseAudioRenderer::SetVolume(LONG volume)
{
    return WithAudio([&](IBasicAudio* a) { return a->put_Volume(volume); });
}

HRESULT CDSLibBaseAudioRenderer::GetBalance(LONG* balance)
{
    if (!balance)
        return E_POINTER;
    return WithAudio([&](IBasicAudio* a) { return a->get_Balance(balance); });
}

HRESULT CDSLibBaseAudioRenderer::SetBalance(LONG balance)
{
    return WithAudio([&](IBasicAudio* a) { return a->put_Balance(balance); });
}
