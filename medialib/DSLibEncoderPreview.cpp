/*
 * Shows and plays an encoder's stream through one video and one audio renderer. Connect picks the
 * route by mode: mode 0 joins the source's pins straight to the renderers, and mode 1 puts a tee
 * into each stream, so that the renderer gets a branch beside the encoder. Disconnect undoes both
 * routes and keeps the stream index, which Resume hands back to Connect. Disconnect is also called
 * with the lock already held, so the lock must let its own thread in again.
 */
#include "medialib/DSLibEncoderPreview.h"

#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <new>

CDSLibEncoderPreview::CDSLibEncoderPreview(HRESULT* hr, CDSLibBaseManager* graph, IDSLibPreviewOwner* owner,
                                           LONG mode)
    : CDSLibBaseObject(nullptr, "CDSLibEncoderPreview"), m_graph(graph), m_owner(owner), m_mode(mode)
{
    // Allocation doesn't throw: a failure leaves a null member and E_OUTOFMEMORY in *hr, so the
    // methods test these pointers before using them.
    m_video.reset(new (std::nothrow) CDSLibBaseVideoRenderer(GetOwner(), "Preview video", graph));
    m_audio.reset(new (std::nothrow) CDSLibBaseAudioRenderer(GetOwner(), "Preview audio", graph, nullptr));
    m_added.reset(new (std::nothrow) CDSLibFilterSet());
    if (hr)
        *hr = m_video && m_audio && m_added ? S_OK : E_OUTOFMEMORY;
}

CDSLibEncoderPreview::~CDSLibEncoderPreview()
{
    std::lock_guard lock(m_lock);
    RemoveTee();
    // The tees left in the set must leave the graph here, since destroying the set alone makes no
    // call to the graph.
    if (m_added && m_graph)
        m_added->RemoveAllFrom(m_graph->GetFilterGraph());
    ClearPins();
}

HRESULT CDSLibEncoderPreview::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IDSLibBaseVideoRenderer || iid == IID_IDSLibBaseAudioRenderer) {
        if (!m_video || !m_audio)
            return E_FAIL;
        // Asks the renderer's non-delegating method, because its ordinary QueryInterface would go
        // to the outer object and come back here.
        HRESULT hr = iid == IID_IDSLibBaseVideoRenderer ? m_video->NonDelegatingQueryInterface(iid, out)
                                                        : m_audio->NonDelegatingQueryInterface(iid, out);
        return FAILED(hr) ? E_NOINTERFACE : hr;
    }
    if (iid == IID_IDSLibPreviewContols)
        return GetInterface(static_cast<IDSLibPreviewContols*>(this), out);
    if (iid == IID_IUnknown)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    return E_NOINTERFACE;
}

HRESULT CDSLibEncoderPreview::ApplyWindowSettings()
{
    return m_video ? m_video->ApplyWindowSettings() : 1;
}

HRESULT CDSLibEncoderPreview::SetMode(LONG mode)
{
    std::lock_guard lock(m_lock);
    if (mode == m_mode)
        return S_FALSE;
    // Runs while m_mode still holds the old mode. Nothing is connected in the new mode until
    // Connect is called again.
    Disconnect();
    m_mode = mode;
    return S_OK;
}

HRESULT CDSLibEncoderPreview::GetConnectionManager(IDSLibCnManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = this;
    return S_OK;
}

HRESULT CDSLibEncoderPreview::Connect(IDSLibCnManager* pins, LONG streamIndex)
{
    std::lock_guard lock(m_lock);
    if (!pins)
        return E_POINTER;
    if (!m_video || !m_audio)
        return E_FAIL;
    if (m_mode == 0)
        return ConnectPreviewMode(pins, streamIndex);
    if (m_mode == 1)
        return ConnectEncoderMode(pins, streamIndex);
    return E_FAIL;
}

HRESULT CDSLibEncoderPreview::ConnectPreviewMode(IDSLibCnManager* pins, LONG streamIndex)
{
    // Video is required in this mode, while a missing audio pin still gives success. Encoder mode
    // requires neither.
    IPin* video = pins->GetPin(kStreamVideo, 0);
    if (!video)
        return E_INVALIDARG;
    HRESULT hr = m_audio->CreateRenderer();
    if (SUCCEEDED(hr))
        hr = m_video->ConnectVideo(video, pins->GetPinPreferredType(kStreamVideo, 0));
    if (SUCCEEDED(hr))
        hr = ConnectAudioStream(pins, streamIndex);
    return hr;
}

HRESULT CDSLibEncoderPreview::ConnectEncoderMode(IDSLibCnManager* pins, LONG streamIndex)
{
    IPin* video = pins->GetPin(kStreamVideo, 0);
    HRESULT hr = S_OK;
    if (video) {
        // The tee is kept in m_tee rather than in m_added, so RemoveTee takes it out of the graph.
        hr = InsertTee(video, m_tee, u"Video Tee", [this](IPin* output) {
            m_graph->GetLog().Log("CDSLibEncoderPreview::ConnectInEncoderMode() Connect Video renderer.");
            return m_video->ConnectVideo(output, nullptr);
        });
    }
    IPin* audio = pins->GetPin(kStreamAudio, streamIndex < 0 ? 0 : streamIndex);
    if (SUCCEEDED(hr) && audio) {
        // The audio tee is one of the preview's own filters.
        ComPtr<IBaseFilter> tee;
        // A negative index, such as the initial -1, selects audio pin 0 but is stored unchanged,
        // so a later Resume makes the same choice.
        hr = InsertTee(audio, tee, u"Audio Tee", [this](IPin* output) { return m_audio->ConnectAudio(output); });
        // Recorded before the result is tested: a tee that entered the graph but failed to connect
        // is then still removed by the Disconnect below.
        if (tee)
            m_added->Add(tee.Get());
        if (SUCCEEDED(hr))
            m_streamIndex = streamIndex;
    }
    // A video branch that was already built goes too, so a failure leaves no half-built preview
    // behind.
    if (FAILED(hr))
        Disconnect();
    return hr;
}

// Splits an existing connection. For source A connected to encoder input B, the result is A to the
// tee's input, output 0 to B and output 1 to the renderer. If A was not connected, the renderer
// gets output 0. An error return leaves the tee in the graph, and the caller has to remove it.
HRESULT CDSLibEncoderPreview::InsertTee(IPin* stream, ComPtr<IBaseFilter>& tee, const WCHAR* name,
                                        const std::function<HRESULT(IPin*)>& connectRenderer)
{
    IGraphBuilder* graph = m_graph ? m_graph->GetGraphBuilder() : nullptr;
    if (!graph)
        return E_POINTER;
    HRESULT hr = AddFilterToGraph(graph, tee.Put(), CLSID_DSLibVideoTee, name);
    if (FAILED(hr))
        return hr;
    ComPtr<IPin> encoderInput, teeInput, teeOutput;
    // Remembers the encoder's pin before breaking the link. The graph's Disconnect frees only the
    // pin it is given, so both ends need a call before either can be connected again.
    if (SUCCEEDED(stream->ConnectedTo(encoderInput.Put())))
        graph->Disconnect(stream), graph->Disconnect(encoderInput.Get());
    if (FAILED(hr = GetInputPin(tee.Get(), 0, teeInput.Put())) || FAILED(hr = graph->Connect(stream, teeInput.Get())))
        return hr;
    if (encoderInput &&
        (FAILED(hr = GetOutputPin(tee.Get(), 0, teeOutput.Put())) ||
         FAILED(hr = graph->Connect(teeOutput.Get(), encoderInput.Get()))))
        return hr;
    // Asked for only after the encoder has its output, since a splitter may offer a further output
    // only once the earlier one is connected.
    if (FAILED(hr = GetOutputPin(tee.Get(), encoderInput ? 1 : 0, teeOutput.Put())))
        return hr;
    return connectRenderer(teeOutput.Get());
}

HRESULT CDSLibEncoderPreview::ConnectAudioStream(IDSLibCnManager* pins, LONG streamIndex)
{
    IPin* audio = pins->GetPin(kStreamAudio, streamIndex < 0 ? 0 : streamIndex);
    if (!audio)
        return S_OK;
    HRESULT hr = m_audio->ConnectAudio(audio);
    if (SUCCEEDED(hr))
        m_streamIndex = streamIndex;
    return hr;
}

void CDSLibEncoderPreview::RemoveTee()
{
    // Taking the tee out of the graph also breaks its connections. The source and the encoder are
    // not joined to each other again here.
    if (m_tee && m_graph && m_graph->GetFilterGraph())
        m_graph->GetFilterGraph()->RemoveFilter(m_tee.Get());
    m_tee.Reset();
}

HRESULT CDSLibEncoderPreview::Disconnect()
{
    // Also reached from SetMode and from a failed ConnectEncoderMode, both with the lock held.
    // Calling it with nothing connected is allowed, and m_streamIndex stays as it was.
    std::lock_guard lock(m_lock);
    ClearPins();
    RemoveTee();
    if (m_added && m_graph)
        m_added->RemoveAllFrom(m_graph->GetFilterGraph());
    if (m_audio)
        m_audio->RemoveRenderer();
    if (m_video)
        m_video->RemoveRenderer();
    return S_OK;
}

HRESULT CDSLibEncoderPreview::SetRecords(const BYTE* first, const BYTE* second)
{
    std::lock_guard lock(m_lock);
    // Copies the array's full size, so a non-null first record must have at least 24 readable
    // bytes and the second 40.
    if (first)
        std::memcpy(m_first, first, sizeof m_first);
    else
        std::memset(m_first, 0, sizeof m_first);
    if (second)
        std::memcpy(m_second, second, sizeof m_second);
    else
        std::memset(m_second, 0, sizeof m_second);
    return S_OK;
}

HRESULT CDSLibEncoderPreview::GetRecords(BYTE* first, BYTE* second)
{
    std::lock_guard lock(m_lock);
    // A null pointer skips that record, whereas in SetRecords it clears it.
    if (first)
        std::memcpy(first, m_first, sizeof m_first);
    if (second)
        std::memcpy(second, m_second, sizeof m_second);
    return S_OK;
}

HRESULT CDSLibEncoderPreview::HasAudioRenderer()
{
    if (!m_video)
        return 1;
    return m_audio ? m_audio->HasRenderer() : E_FAIL;
}

HRESULT CDSLibEncoderPreview::Suspend(const LONG* state)
{
    if (!m_video)
        return 1;
    // State 2 tears down the whole connection, tees included. The path without a state only
    // disconnects the renderers, so Resume must be called with the same kind of argument.
    if (state)
        return *state == 2 ? Disconnect() : S_OK;
    m_video->DisconnectRenderer();
    return m_audio ? m_audio->DisconnectRenderer() : E_FAIL;
}

HRESULT CDSLibEncoderPreview::Resume(const LONG* state)
{
    if (!m_video)
        return 1;
    if (state) {
        if (*state != 2)
            return S_OK;
        // Without an owner the null pins make Connect return E_POINTER. The renderers are
        // connected anew here, so the window settings have to be applied again.
        HRESULT hr = Connect(m_owner ? m_owner->GetSourcePins() : nullptr, m_streamIndex);
        return FAILED(hr) ? hr : m_video->ApplyWindowSettings();
    }
    m_video->ConnectRendererAgain();
    return m_audio ? m_audio->ConnectRendererAgain() : E_FAIL;
}

HRESULT CDSLibEncoderPreview::ReconnectVideo()
{
    return m_video ? m_video->ReconnectRenderer() : 1;
}

HRESULT CDSLibEncoderPreview::GetValue(LONGLONG* value)
{
    if (!value)
        return E_POINTER;
    *value = m_value;
    return S_OK;
}

HRESULT CDSLibEncoderPreview::GetFlag(BOOL* flag)
{
    if (!flag)
        return 1;
    *flag = m_flag;
    return S_OK;
}

HRESULT CDSLibEncoderPreview::GetStreamIndex(LONG* index)
{
    if (!m_video)
        return 1;
    if (!index)
        return E_POINTER;
    *index = m_streamIndex;
    return S_OK;
}
