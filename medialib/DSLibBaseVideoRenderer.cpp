/*
 * Puts a video renderer into the manager's graph and binds the graph's video window to an owner
 * window. SetVideoWindow stores owner, style and position, and ApplyWindow repeats them after a
 * connection is made. A filter that the graph slips in before the renderer is remembered in
 * m_inserted, so that it can leave the graph with the renderer. DetachRenderer keeps the upstream
 * pin in m_keptPin, from which ReattachRenderer connects again.
 */
#include "medialib/DSLibBaseVideoRenderer.h"

#include "platform/com/GuidText.h"
#include "platform/dshow/PinList.h"
#include "platform/win/WideText.h"

#include <random>

namespace {

constexpr LONG kStyleForZero = 0x46000000;
constexpr LONG OATRUE = -1;

// Makes a random GUID text for the window caption. GetVideoWindowHandle later finds the window by
// this text, so it has to differ from the captions of the owner's other children.
std::string FreshCaption()
{
    static std::mt19937_64 random{std::random_device{}()};
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    GUID guid;
    std::uint64_t a = random(), b = random();
    guid.Data1 = static_cast<DWORD>(a);
    guid.Data2 = static_cast<WORD>(a >> 32);
    // Marks the GUID as version 4, the random kind: 0xABCD becomes 0x4BCD here, and a first Data4
    // byte of 0xFF becomes 0xBF below.
    guid.Data3 = static_cast<WORD>(((a >> 48) & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(b >> (8 * i));
    guid.Data4[0] = static_cast<BYTE>((guid.Data4[0] & 0x3F) | 0x80);
    return GuidToText(guid);
}

} // namespace

CDSLibBaseVideoRenderer::CDSLibBaseVideoRenderer(IUnknown* outer, const char* name, CDSLibBaseManager* manager)
    : CDSLibRendererHolder(outer, name, manager, u"VideoRnd",
                           {CLSID_VideoMixingRenderer, CLSID_VideoMixingRenderer9, CLSID_VideoRenderer})
{
}

CDSLibBaseVideoRenderer::~CDSLibBaseVideoRenderer()
{
    // RemoveRenderer takes m_lock again while it is held here, so the lock must let the same
    // thread enter twice.
    CAutoLock lock(m_lock);
    if (IVideoWindow* window = m_manager ? m_manager->GetVideoWindow() : nullptr) {
        if (m_drainSaved)
            window->put_MessageDrain(m_savedDrain);
        ReleaseWindow();
    }
    RemoveRenderer();
}

HRESULT CDSLibBaseVideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    return AnswerInterface(iid, out, IID_IDSLibBaseVideoRenderer, static_cast<IDSLibBaseVideoRenderer*>(this));
}

HRESULT CDSLibBaseVideoRenderer::CreateRenderer()
{
    CAutoLock lock(m_lock);
    HRESULT hr = CreateRendererLocked();
    if (hr == S_FALSE)
        m_windowShown = false;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CDSLibBaseVideoRenderer::ApplyWindow()
{
    IVideoWindow* window = m_manager ? m_manager->GetVideoWindow() : nullptr;
    if (!window)
        return E_POINTER;
    ComPtr<IPin> input = InputOf(m_renderer.Get());
    ComPtr<IPin> peer;
    // An unconnected renderer ends the method here with the error of ConnectedTo, before the
    // window is touched.
    HRESULT hr = input ? input->ConnectedTo(peer.Put()) : E_POINTER;
    if (FAILED(hr))
        return hr;
    // 1 is a success code, so ConnectVideo does not fail merely because no owner window has been
    // set.
    if (!m_owner)
        return 1;
    hr = window->put_Owner(reinterpret_cast<OAHWND>(m_owner));
    if (SUCCEEDED(hr))
        hr = window->put_WindowStyle(m_style);
    if (SUCCEEDED(hr))
        hr = window->SetWindowPosition(m_left, m_top, m_width, m_height);
    // Shown last, once owner, style and position are in place; a failed step skips the ones after
    // it.
    if (SUCCEEDED(hr))
        hr = window->put_Visible(OATRUE);
    return SUCCEEDED(hr) ? S_OK : hr;
}

void CDSLibBaseVideoRenderer::ReleaseWindow()
{
    if (IVideoWindow* window = m_manager ? m_manager->GetVideoWindow() : nullptr) {
        // Hidden first, because a visible window without its owner would appear on the desktop.
        window->put_Visible(0);
        window->put_Owner(0);
    }
}

void CDSLibBaseVideoRenderer::RemoveInserted(bool release)
{
    IFilterGraph2* graph = Graph();
    if (m_inserted && DSLibFilterGraphMembership(m_inserted.Get(), graph) == 0)
        graph->RemoveFilter(m_inserted.Get());
    if (release)
        m_inserted.Reset();
}

HRESULT CDSLibBaseVideoRenderer::ConnectVideo(IPin* upstream, const AM_MEDIA_TYPE* mt)
{
    CAutoLock lock(m_lock);
    ComPtr<IPin> input;
    HRESULT hr = PrepareConnectLocked(upstream, input);
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE)
        m_windowShown = false;
    IFilterGraph2* graph = Graph();
    RemoveInserted(true);
    // With a media type the direct connection is tried first, as it inserts no filters. E_FAIL is
    // only a marker that leads to Connect, which may put converters in between.
    hr = mt ? graph->ConnectDirect(upstream, input.Get(), mt) : E_FAIL;
    if (FAILED(hr))
        hr = graph->Connect(upstream, input.Get());
    if (FAILED(hr))
        return hr;
    NoteInserted(upstream);
    hr = ApplyWindow();
    if (SUCCEEDED(hr))
        m_windowShown = true;
    return hr;
}

HRESULT CDSLibBaseVideoRenderer::RemoveRenderer()
{
    CAutoLock lock(m_lock);
    // The window is let go while the renderer behind it is still in place.
    if (m_renderer)
        ReleaseWindow();
    HRESULT hr = RemoveRendererLocked();
    if (Graph())
        RemoveInserted(true);
    return hr;
}

HRESULT CDSLibBaseVideoRenderer::DetachRenderer()
{
    CAutoLock lock(m_lock);
    if (!RendererInGraph())
        return 1;
    // The pins are looked up before the filters are removed, because removal breaks the
    // connections that lead to them.
    m_keptPin = UpstreamOf(m_renderer.Get());
    if (m_inserted) // the pin before the inserted filter is the one to come back to
        m_keptPin = UpstreamOf(m_inserted.Get());
    ReleaseWindow();
    Graph()->RemoveFilter(m_renderer.Get());
    // Takes the inserted filter out of the graph but keeps the reference; ReattachRenderer drops
    // it.
    RemoveInserted(false);
    return RendererInGraph() ? S_OK : 1;
}

// For decoder, converter, renderer, the renderer's peer is the converter's pin and not upstream,
// so the converter is noted. Only the filter next to the renderer is recorded, and a direct
// connection leaves m_inserted as it was, so callers reset it beforehand.
void CDSLibBaseVideoRenderer::NoteInserted(IPin* upstream)
{
    ComPtr<IPin> peer = UpstreamOf(m_renderer.Get());
    if (peer && peer.Get() != upstream)
        m_inserted = dshow::FilterOfPin(peer.Get());
}

HRESULT CDSLibBaseVideoRenderer::ReattachRenderer()
{
    CAutoLock lock(m_lock);
    HRESULT hr = ConnectKeptPin(m_keptPin);
    if (hr != S_OK)
        return hr;
    m_inserted.Reset();
    NoteInserted(m_keptPin.Get());
    m_keptPin.Reset();
    ApplyWindow();
    return S_OK;
}

HRESULT CDSLibBaseVideoRenderer::ApplyWindowSettings()
{
    CAutoLock lock(m_lock);
    if (!m_manager || !m_manager->GetVideoWindow())
        return E_POINTER;
    return ApplyWindow();
}

HRESULT CDSLibBaseVideoRenderer::ReconnectRenderer()
{
    CAutoLock lock(m_lock);
    // When a filter was inserted, this is that filter's output pin, so the filter stays in the
    // graph and only the renderer is taken out and connected again.
    ComPtr<IPin> upstream = UpstreamOf(m_renderer.Get());
    if (!upstream)
        return 1;
    ReleaseWindow();
    Graph()->RemoveFilter(m_renderer.Get());
    HRESULT hr = AddAndConnect(upstream.Get());
    return FAILED(hr) ? hr : ApplyWindow();
}

HRESULT CDSLibBaseVideoRenderer::GetRendererClsid(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *clsid = m_clsid;
    return m_renderer ? S_OK : 1;
}

HRESULT CDSLibBaseVideoRenderer::SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height)
{
    CAutoLock lock(m_lock);
    HRESULT hr = CreateRendererLocked();
    IVideoWindow* window = m_manager ? m_manager->GetVideoWindow() : nullptr;
    if (!window)
        return FAILED(hr) ? hr : E_FAIL;
    m_owner = owner;
    m_style = style ? style : kStyleForZero;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // The result is ignored because the renderer may not be connected yet; ConnectVideo applies
    // the stored values later.
    ApplyWindow();
    m_caption = FreshCaption();
    window->put_Caption(ToWideText(m_caption).c_str());
    return S_OK;
}

HRESULT CDSLibBaseVideoRenderer::SetFullScreen(BOOL on, HWND drain)
{
    CAutoLock lock(m_lock);
    IVideoWindow* window = m_manager ? m_manager->GetVideoWindow() : nullptr;
    if (!window)
        return m_manager ? E_FAIL : E_POINTER;
    if (!on) {
        window->put_FullScreenMode(0);
        if (m_drainSaved) {
            window->put_MessageDrain(m_savedDrain);
            m_drainSaved = false;
        } else {
            window->put_MessageDrain(reinterpret_cast<OAHWND>(drain));
            m_savedDrain = reinterpret_cast<OAHWND>(drain);
            m_drainSaved = true;
        }
        return S_OK;
    }
    LONG mode = 0;
    // Leaving here when full screen is already on keeps m_savedDrain from being overwritten with
    // the full-screen drain.
    if (SUCCEEDED(window->get_FullScreenMode(&mode)) && mode)
        return 1;
    // A null drain reuses the one from an earlier full-screen call; without either the call is
    // refused before any state changes.
    if (!drain && !m_fullScreenDrain)
        return E_HANDLE;
    window->get_MessageDrain(&m_savedDrain);
    m_drainSaved = true;
    if (drain)
        m_fullScreenDrain = reinterpret_cast<OAHWND>(drain);
    window->put_MessageDrain(m_fullScreenDrain);
    return window->put_FullScreenMode(OATRUE);
}

HRESULT CDSLibBaseVideoRenderer::IsFullScreen(BOOL* on)
{
    if (!on)
        return E_POINTER;
    CAutoLock lock(m_lock);
    IVideoWindow* window = m_manager ? m_manager->GetVideoWindow() : nullptr;
    if (!window)
        return E_FAIL;
    LONG mode = 0;
    HRESULT hr = window->get_FullScreenMode(&mode);
    *on = SUCCEEDED(hr) && mode != 0;
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CDSLibBaseVideoRenderer::GetVideoWindowHandle(HWND* out)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *out = nullptr;
    if (!m_owner || m_caption.empty())
        return E_FAIL;
    // Searches the owner's direct children only, and matches the caption given by the last
    // SetVideoWindow; changing the caption elsewhere would make the window impossible to find.
    for (HWND child = GetWindow(m_owner, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowTextString(child) == m_caption) {
            *out = child;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CDSLibBaseVideoRenderer::GetCurrentImage(LONG* size, LONG* buffer)
{
    CAutoLock lock(m_lock);
    IFilterGraph2* graph = Graph();
    // A null buffer is let through, since IBasicVideo then reports the size needed.
    if (!graph || !size)
        return E_POINTER;
    ComPtr<IBasicVideo> video;
    HRESULT hr = graph->QueryInterface(IID_IBasicVideo, video.PutVoid());
    return FAILED(hr) ? hr : video->GetCurrentImage(size, buffer);
}
