/*
 * Previews a disc in one filter graph shared by a source, a video renderer and an audio renderer.
 * OpenSource detects the kind of the path, creates the matching source, connects its outputs to
 * the renderers and calls Apply, which rebuilds the source's chain and connects it again. Choosing
 * a title or chapter clears m_ready, and Apply has to follow before the calls that need a finished
 * chain are accepted. The other methods take m_lock and forward to the graph, a renderer or
 * m_current, which points into the filled source slot and is null while nothing is open.
 */
#include "medialib/DSLibDVDSimplePreview.h"

#include "medialib/DSLibAudioCDSource.h"
#include "medialib/DSLibDVDPlusSource.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibPlayerMediaDetector.h"
#include "platform/filters/VideoRenderer.h"

namespace {

// Serves both renderers, whose types differ. The lock is held for the whole call, so the renderer
// cannot be released by the destructor's locked section meanwhile.
template <class Holder, class Call>
HRESULT Forward(CCriticalSection& lock, Holder& holder, Call call)
{
    CAutoLock hold(lock);
    return holder ? call(*holder) : E_POINTER;
}

} // namespace

CDSLibDVDSimplePreview::CDSLibDVDSimplePreview(IUnknown* outer, HRESULT* result)
    : CDSLibBaseObject(outer, "CDSLibDVDSimplePreview")
{
    filters::RegisterVideoRenderer();
    m_videoRenderer = std::make_unique<CDSLibBaseVideoRenderer>(nullptr, "DVDPreviewVideo", &m_graph);
    m_audioRenderer = std::make_unique<CDSLibBaseAudioRenderer>(nullptr, "DVDPreviewAudio", &m_graph, &m_lock);
    // The object is complete even if its graph is not; a caller learns of that failure only by
    // passing a result pointer.
    if (result)
        *result = m_graph.GetConstructionResult();
}

CDSLibDVDSimplePreview::~CDSLibDVDSimplePreview()
{
    CAutoLock lock(m_lock);
    if (IMediaControl* control = m_graph.GetMediaControl())
        control->Stop();
    // With the graph stopped, the renderers go first and the source after them. They were all
    // given a pointer to m_graph, which as a member is still alive here.
    m_videoRenderer.reset();
    m_audioRenderer.reset();
    Close();
}

HRESULT CDSLibDVDSimplePreview::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    void* found = nullptr;
    // Each interface is a separate base with its own address, so the pointer has to be cast to the
    // requested one before it is stored as void.
    if (iid == IID_IDSLibBaseVideoRenderer)
        found = static_cast<IDSLibBaseVideoRenderer*>(this);
    else if (iid == IID_IDSLibBaseAudioRenderer)
        found = static_cast<IDSLibBaseAudioRenderer*>(this);
    else if (iid == IID_IDSLibSourceMediaInfo)
        found = static_cast<IDSLibSourceMediaInfo*>(this);
    else if (iid == IID_ISourceStreamSelector)
        found = static_cast<ISourceStreamSelector*>(this);
    else if (iid == IID_IDvdPlusControls2)
        found = static_cast<IDvdPlusControls2*>(this);
    if (!found)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    GetOwner()->AddRef();
    *out = found;
    return S_OK;
}

void CDSLibDVDSimplePreview::Close()
{
    // m_current points into one of the slots below, so it is cleared before they are emptied.
    // Callers hold the lock and have stopped the graph.
    m_current = nullptr;
    m_dvdSource.reset();
    m_cdSource.reset();
    m_ready = false;
}

HRESULT CDSLibDVDSimplePreview::OpenSource(const WCHAR* path)
{
    CAutoLock lock(m_lock);
    IMediaControl* control = m_graph.GetMediaControl();
    if (!control)
        return E_POINTER;
    control->Stop();
    m_sourcePath.clear();
    // A null path is a request to close: the source is released and the result is S_OK.
    if (!path) {
        Close();
        return S_OK;
    }
    HRESULT hr = S_OK;
    {
        // The detector is confined to this block, so it is destroyed before a source opens the
        // same path.
        CDSLibPlayerMediaDetector detector(nullptr, &hr);
        if (SUCCEEDED(hr))
            hr = detector.AnalyzeW(path);
        if (SUCCEEDED(hr))
            hr = detector.GetSourceType(&m_sourceKind);
    }
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    // SOURCETYPE_DVDVR gives E_NOTIMPL and other kinds without a source class give E_FAIL. Either
    // way the Close below releases the source of an earlier open too.
    if (m_sourceKind == SOURCETYPE_DVD)
        hr = OpenDiscSource(path, m_dvdSource);
    else if (m_sourceKind == SOURCETYPE_AudioCD)
        hr = OpenDiscSource(path, m_cdSource);
    else
        hr = m_sourceKind == SOURCETYPE_DVDVR ? E_NOTIMPL : E_FAIL;
    // The outputs are connected at this point; Apply rebuilds the chain, connects them again and
    // sets m_ready.
    if (SUCCEEDED(hr))
        hr = Apply();
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    // Stored only after full success, so the path stays empty after a failed open or a close.
    m_sourcePath = WideString(path, WideLength(path));
    return S_OK;
}

template <class Source>
HRESULT CDSLibDVDSimplePreview::OpenDiscSource(const WCHAR* path, std::unique_ptr<Source>& slot)
{
    // The previous source is released before the new one is made, so two sources are not in the
    // graph together.
    Close();
    slot = std::make_unique<Source>(nullptr, "DVDPreviewSource", &m_graph);
    HRESULT hr = slot->Open(path, 0);
    if (SUCCEEDED(hr))
        hr = ConnectOutputs(slot.get(), false);
    // A source that failed to open or connect never becomes current; it stays in its slot until
    // OpenSource calls Close.
    if (SUCCEEDED(hr))
        m_current = slot.get();
    return hr;
}

HRESULT CDSLibDVDSimplePreview::ConnectOutputs(CDSLibBaseFileSource* source, bool audioFirst)
{
    IDSLibCnManager* outputs = nullptr;
    HRESULT hr = source->GetConnectionManager(&outputs);
    if (FAILED(hr) || !outputs)
        return FAILED(hr) ? hr : E_POINTER;
    // Both outputs are required, so a source lacking either video or audio is refused.
    if (outputs->GetPinCount(kStreamVideo) < 1 || outputs->GetPinCount(kStreamAudio) < 1)
        return E_FAIL;
    auto video = [&] { return m_videoRenderer->ConnectVideo(outputs->GetPin(kStreamVideo, 0), nullptr); };
    auto audio = [&] { return m_audioRenderer->ConnectAudio(outputs->GetPin(kStreamAudio, 0)); };
    // The second renderer is connected only if the first one was. Opening starts with video, Apply
    // with audio.
    hr = audioFirst ? audio() : video();
    if (SUCCEEDED(hr))
        hr = audioFirst ? video() : audio();
    return hr;
}

HRESULT CDSLibDVDSimplePreview::Apply()
{
    // OpenSource calls this with m_lock already held, so the lock must be one that its owner can
    // take again.
    CAutoLock lock(m_lock);
    // Cleared first, so that after any failure below the calls that need a finished chain answer
    // E_ACCESSDENIED.
    m_ready = false;
    if (!m_current)
        return E_POINTER;
    // A chain is rebuilt stopped: a running filter can be neither taken out nor connected.
    if (IMediaControl* control = m_graph.GetMediaControl())
        control->Stop();
    HRESULT hr = m_current->Rebuild();
    // The DVD source's Rebuild takes its filters out of the graph, which breaks their connections,
    // so the renderers have to be connected again.
    if (SUCCEEDED(hr))
        hr = ConnectOutputs(m_current, true);
    if (FAILED(hr))
        return hr;
    // The graph is left stopped: playback after Apply needs a call to Run.
    m_ready = true;
    return S_OK;
}

HRESULT CDSLibDVDSimplePreview::SetPosition(LONGLONG position)
{
    CAutoLock lock(m_lock);
    IMediaSeeking* seeking = m_graph.GetSeeking();
    if (!seeking)
        return E_POINTER;
    // AM_SEEKING_NoPositioning leaves the stop position as it is, so no value is passed for it.
    return seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT CDSLibDVDSimplePreview::GetPosition(LONGLONG* position, LONGLONG* duration)
{
    CAutoLock lock(m_lock);
    IMediaSeeking* seeking = m_graph.GetSeeking();
    if (!seeking)
        return E_POINTER;
    // Either pointer may be null when the caller wants only the other value.
    if (position)
        seeking->GetCurrentPosition(position);
    if (duration)
        seeking->GetDuration(duration);
    return S_OK;
}

HRESULT CDSLibDVDSimplePreview::Run()
{
    CAutoLock lock(m_lock);
    IMediaControl* control = m_graph.GetMediaControl();
    // Only the graph's control interface is needed here; neither m_current nor m_ready is
    // consulted.
    return control ? control->Run() : E_POINTER;
}

HRESULT CDSLibDVDSimplePreview::Stop()
{
    CAutoLock lock(m_lock);
    IMediaControl* control = m_graph.GetMediaControl();
    return control ? control->Stop() : E_POINTER;
}

HRESULT CDSLibDVDSimplePreview::Pause()
{
    CAutoLock lock(m_lock);
    IMediaControl* control = m_graph.GetMediaControl();
    return control ? control->Pause() : E_POINTER;
}

HRESULT CDSLibDVDSimplePreview::GetRendererClsid(CLSID* clsid)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.GetRendererClsid(clsid); });
}

HRESULT CDSLibDVDSimplePreview::SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height)
{
    return Forward(m_lock, m_videoRenderer,
                   [&](auto& r) { return r.SetVideoWindow(owner, style, left, top, width, height); });
}

HRESULT CDSLibDVDSimplePreview::SetFullScreen(BOOL on, HWND drain)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.SetFullScreen(on, drain); });
}

HRESULT CDSLibDVDSimplePreview::IsFullScreen(BOOL* on)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.IsFullScreen(on); });
}

HRESULT CDSLibDVDSimplePreview::GetVideoWindowHandle(HWND* window)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.GetVideoWindowHandle(window); });
}

HRESULT CDSLibDVDSimplePreview::GetCurrentImage(LONG* size, LONG* buffer)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.GetCurrentImage(size, buffer); });
}

HRESULT CDSLibDVDSimplePreview::GetVolume(LONG* volume)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.GetVolume(volume); });
}

HRESULT CDSLibDVDSimplePreview::SetVolume(LONG volume)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.SetVolume(volume); });
}

HRESULT CDSLibDVDSimplePreview::GetBalance(LONG* balance)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.GetBalance(balance); });
}

HRESULT CDSLibDVDSimplePreview::SetBalance(LONG balance)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.SetBalance(balance); });
}

template <class Call>
HRESULT CDSLibDVDSimplePreview::WithSource(Call call)
{
    CAutoLock lock(m_lock);
    // m_ready is not tested, so a title or chapter can be chosen, and the source queried, before
    // Apply has run.
    return m_current ? call(*m_current) : E_POINTER;
}

template <class Call>
HRESULT CDSLibDVDSimplePreview::WithSelector(bool needsReady, Call call)
{
    CAutoLock lock(m_lock);
    if (!m_current)
        return E_POINTER;
    // With needsReady set, a call between SelectTitle and Apply gets E_ACCESSDENIED; with no
    // source at all, the answer is E_POINTER from the test above.
    if (needsReady && !m_ready)
        return E_ACCESSDENIED;
    return call(static_cast<ISourceStreamSelector&>(*m_current));
}

HRESULT CDSLibDVDSimplePreview::GetMediaInfo(MediaInfo* info)
{
    // Output pointers are passed on untested in this and the following queries; what happens to a
    // null one is up to the source.
    return WithSource([&](CDSLibDiscSource& s) { return s.GetMediaInfo(info); });
}

HRESULT CDSLibDVDSimplePreview::GetAudioStreamCount(int* count)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetAudioStreamCount(count); });
}

HRESULT CDSLibDVDSimplePreview::GetVideoStreamCount(int* count)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetVideoStreamCount(count); });
}

HRESULT CDSLibDVDSimplePreview::GetAudioStreamInfo(int index, AudioStreamInfo* info)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetAudioStreamInfo(index, info); });
}

HRESULT CDSLibDVDSimplePreview::GetVideoStreamInfo(int index, VideoStreamInfo* info)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetVideoStreamInfo(index, info); });
}

HRESULT CDSLibDVDSimplePreview::GetSourceAudioStreamInfo(int index, AudioStreamInfo* info)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetSourceAudioStreamInfo(index, info); });
}

HRESULT CDSLibDVDSimplePreview::GetSourceVideoStreamInfo(int index, VideoStreamInfo* info)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetSourceVideoStreamInfo(index, info); });
}

HRESULT CDSLibDVDSimplePreview::GetAudioTrackCount(int* count)
{
    return WithSelector(false, [&](ISourceStreamSelector& s) { return s.GetAudioTrackCount(count); });
}

HRESULT CDSLibDVDSimplePreview::GetAudioTrackInfo(int index, bool* selected, void* info)
{
    return WithSelector(false, [&](ISourceStreamSelector& s) { return s.GetAudioTrackInfo(index, selected, info); });
}

HRESULT CDSLibDVDSimplePreview::SelectAudioTrack(int index, int reserved)
{
    // Needs a finished chain: after SelectTitle the DVD source's pin list still describes the old
    // title until Apply refills it.
    return WithSelector(true, [&](ISourceStreamSelector& s) { return s.SelectAudioTrack(index, reserved); });
}

HRESULT CDSLibDVDSimplePreview::SelectAudioTrackById(int id, int reserved)
{
    return WithSelector(true, [&](ISourceStreamSelector& s) { return s.SelectAudioTrackById(id, reserved); });
}

HRESULT CDSLibDVDSimplePreview::GetSubpictureCount(int* count)
{
    return WithSelector(false, [&](ISourceStreamSelector& s) { return s.GetSubpictureCount(count); });
}

HRESULT CDSLibDVDSimplePreview::GetSubpictureInfo(int index, bool* selected, void* info)
{
    // Unlike GetAudioTrackInfo, this is refused until Apply has succeeded.
    return WithSelector(true, [&](ISourceStreamSelector& s) { return s.GetSubpictureInfo(index, selected, info); });
}

HRESULT CDSLibDVDSimplePreview::SelectSubpicture(int index, int reserved)
{
    // Accepted before Apply as well, whereas selection by id below needs a finished chain.
    return WithSelector(false, [&](ISourceStreamSelector& s) { return s.SelectSubpicture(index, reserved); });
}

HRESULT CDSLibDVDSimplePreview::SelectSubpictureById(int id, int reserved)
{
    return WithSelector(true, [&](ISourceStreamSelector& s) { return s.SelectSubpictureById(id, reserved); });
}

HRESULT CDSLibDVDSimplePreview::GetSelectedTitle(LONG* title)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.GetSelectedTitle(title); });
}

HRESULT CDSLibDVDSimplePreview::SelectTitle(LONG title)
{
    return WithSource([&](CDSLibDiscSource& s) {
        // Cleared before the call, so even a selection that fails makes Apply necessary again.
        m_ready = false;
        return s.SelectTitle(title);
    });
}

HRESULT CDSLibDVDSimplePreview::SelectChapter(LONG title, LONG chapter)
{
    return WithSource([&](CDSLibDiscSource& s) {
        // Same rule as for a title: SelectChapter(2, 5) is followed by Apply to rebuild the chain
        // and then by Run to play it.
        m_ready = false;
        return s.SelectChapter(title, chapter);
    });
}

HRESULT CDSLibDVDSimplePreview::Control6(intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    // This and the methods down to Control12 hand their arguments to the source unchanged and
    // leave m_ready alone.
    return WithSource([&](CDSLibDiscSource& s) { return s.Control6(a, b, c, d); });
}

HRESULT CDSLibDVDSimplePreview::Control7(intptr_t a, intptr_t b)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.Control7(a, b); });
}

HRESULT CDSLibDVDSimplePreview::Control8(intptr_t a, intptr_t b)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.Control8(a, b); });
}

HRESULT CDSLibDVDSimplePreview::Control9(intptr_t a, intptr_t b)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.Control9(a, b); });
}

HRESULT CDSLibDVDSimplePreview::Control10(intptr_t a, intptr_t b)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.Control10(a, b); });
}

HRESULT CDSLibDVDSimplePreview::Control11(intptr_t a)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.Control11(a); });
}

HRESULT CDSLibDVDSimplePreview::Control12(intptr_t a)
{
    return WithSource([&](CDSLibDiscSource& s) { return s.Control12(a); });
}
