#include "medialib/DSLibBaseAudioRenderer.h"

#include "medialib/DSLibRendererPins.h"

using dslib::InGraph;
using dslib::RendererInput;
using dslib::RendererUpstream;

namespace {

constexpr const WCHAR* kRendererName = u"AudioRnd";

} // namespace

CDSLibBaseAudioRenderer::CDSLibBaseAudioRenderer(IUnknown* outer, const char* name, CDSLibBaseManager* manager,
                                                 void* ownerData)
    : CDSLibBaseObject(outer, name), m_manager(manager), m_ownerData(ownerData), m_clsid(CLSID_DSoundRender)
{
}

CDSLibBaseAudioRenderer::~CDSLibBaseAudioRenderer()
{
    CAutoLock lock(m_lock);
    m_keptPin.Reset();
    m_disconnectedPin.Reset();
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (graph && m_renderer)
        graph->RemoveFilter(m_renderer.Get());
}

HRESULT CDSLibBaseAudioRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (iid == IID_IDSLibBaseAudioRenderer)
        return GetInterface(static_cast<IDSLibBaseAudioRenderer*>(this), out);
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

HRESULT CDSLibBaseAudioRenderer::CreateRenderer()
{
    CAutoLock lock(m_lock);
    return CreateRendererLocked();
}

HRESULT CDSLibBaseAudioRenderer::CreateRendererLocked()
{
    if (!m_manager)
        return E_POINTER;
    IFilterGraph2* graph = m_manager->GetFilterGraph();
    if (!graph)
        return E_NOINTERFACE;
    if (!m_renderer) {
        CDSLibFiltersManager& filters = m_manager->GetFiltersManager();
        m_clsid = CLSID_DSoundRender;
        if (FAILED(filters.CreateFilter(m_clsid, m_renderer.Put()))) {
            m_clsid = CLSID_AudioRender;
            HRESULT hr = filters.CreateFilter(m_clsid, m_renderer.Put());
            if (FAILED(hr))
                return hr;
        }
        return graph->AddFilter(m_renderer.Get(), kRendererName);
    }
    if (!InGraph(m_renderer.Get(), graph))
        return graph->AddFilter(m_renderer.Get(), kRendererName);
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ConnectAudio(IPin* upstream)
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (!graph || !upstream)
        return E_POINTER;
    m_keptPin.Reset();
    m_disconnectedPin.Reset();
    HRESULT hr = CreateRendererLocked();
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> input = RendererInput(m_renderer.Get());
    if (!input)
        return E_FAIL;
    ComPtr<IPin> peer = RendererUpstream(m_renderer.Get());
    if (peer.Get() == upstream)
        return graph->Reconnect(upstream);
    if (peer) {
        graph->Disconnect(peer.Get());
        graph->Disconnect(input.Get());
    }
    if (RendererUpstream(m_renderer.Get()))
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
    IFilterGraph2* graph = m_manager->GetFilterGraph();
    if (!graph)
        return E_NOINTERFACE;
    ComPtr<IReferenceClock> clock;
    HRESULT hr = m_renderer.As(IID_IReferenceClock, clock);
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaFilter> filter;
    hr = graph->QueryInterface(IID_IMediaFilter, filter.PutVoid());
    return FAILED(hr) ? hr : filter->SetSyncSource(clock.Get());
}

HRESULT CDSLibBaseAudioRenderer::RemoveChain()
{
    CAutoLock lock(m_lock);
    if (!m_manager || !m_manager->GetFilterGraph() || !m_renderer)
        return E_FAIL;
    ComPtr<IPin> input = RendererInput(m_renderer.Get());
    return input ? m_manager->RemoveUpstream(input.Get()) : E_FAIL;
}

HRESULT CDSLibBaseAudioRenderer::RemoveRenderer()
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (!graph)
        return E_NOINTERFACE;
    if (!m_renderer)
        return 1;
    HRESULT hr = InGraph(m_renderer.Get(), graph) ? graph->RemoveFilter(m_renderer.Get()) : S_OK;
    m_renderer.Reset();
    m_keptPin.Reset();
    return hr;
}

HRESULT CDSLibBaseAudioRenderer::DetachRenderer()
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (!graph || !m_renderer || !InGraph(m_renderer.Get(), graph))
        return 1;
    m_keptPin = RendererUpstream(m_renderer.Get());
    SaveLevels();
    graph->RemoveFilter(m_renderer.Get());
    m_renderer.Reset();
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ReattachRenderer()
{
    CAutoLock lock(m_lock);
    if (!m_keptPin)
        return 1;
    HRESULT hr = CreateRendererLocked();
    if (SUCCEEDED(hr))
        hr = m_manager->GetFilterGraph()->Connect(m_keptPin.Get(), RendererInput(m_renderer.Get()).Get());
    if (SUCCEEDED(hr))
        RestoreLevels();
    m_keptPin.Reset();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ReconnectWithType(const AM_MEDIA_TYPE* mt)
{
    CAutoLock lock(m_lock);
    if (!m_renderer || !m_manager || !m_manager->GetFilterGraph())
        return E_POINTER;
    ComPtr<IPin> input = RendererInput(m_renderer.Get());
    ComPtr<IPin> upstream = RendererUpstream(m_renderer.Get());
    if (!upstream)
        return VFW_E_NOT_CONNECTED;
    CMediaType current;
    HRESULT hr = input->ConnectionMediaType(&current);
    if (FAILED(hr))
        return hr;
    IFilterGraph2* graph = m_manager->GetFilterGraph();
    if (mt && SUCCEEDED(graph->ReconnectEx(upstream.Get(), mt)))
        return S_OK;
    return graph->ReconnectEx(upstream.Get(), &current);
}

HRESULT CDSLibBaseAudioRenderer::DisconnectRenderer()
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (!graph || !m_renderer || !InGraph(m_renderer.Get(), graph))
        return 1;
    m_disconnectedPin = RendererUpstream(m_renderer.Get());
    SaveLevels();
    if (m_disconnectedPin)
        graph->Disconnect(m_disconnectedPin.Get());
    graph->Disconnect(RendererInput(m_renderer.Get()).Get());
    if (FAILED(graph->RemoveFilter(m_renderer.Get())))
        m_renderer.Reset();
    return S_OK;
}

HRESULT CDSLibBaseAudioRenderer::ConnectRendererAgain()
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (!graph || !m_renderer || !m_disconnectedPin || InGraph(m_renderer.Get(), graph) ||
        RendererUpstream(m_renderer.Get()))
        return 1;
    HRESULT hr = graph->AddFilter(m_renderer.Get(), kRendererName);
    if (SUCCEEDED(hr))
        hr = graph->Connect(m_disconnectedPin.Get(), RendererInput(m_renderer.Get()).Get());
    if (FAILED(hr)) {
        DropRenderer();
        return hr;
    }
    m_disconnectedPin.Reset();
    RestoreLevels();
    return S_OK;
}

void CDSLibBaseAudioRenderer::DropRenderer()
{
    IFilterGraph2* graph = m_manager->GetFilterGraph();
    if (InGraph(m_renderer.Get(), graph))
        graph->RemoveFilter(m_renderer.Get());
    m_renderer.Reset();
    m_disconnectedPin.Reset();
}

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
