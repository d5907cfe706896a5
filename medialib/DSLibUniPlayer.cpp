/*
 * Plays one file at a time in a DirectShow graph, and in capture mode also keeps a copy of the
 * newest RGB24 frame. SetFileName clears the old graph, lets a CDSLibUniFileSource build the
 * decoders, and BuildPlaybackChain joins its output pins to renderers, by way of a sample grabber
 * when capturing. Two locks divide the state: m_lock guards the control calls and the graph,
 * m_frameMutex only the frame that SampleCB writes and GetFrame copies. The remaining calls are
 * handed to the renderer objects under m_lock.
 */
#include "medialib/DSLibUniPlayer.h"

#include "medialib/DSLibGraphTools.h"
#include "medialib/DSLibMediaTypes.h"
#include "medialib/DSLibUniFileSource.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/MediaDet.h"
#include "platform/filters/VideoRenderer.h"

#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

// {C1F400A4-3F08-11D3-9F0B-006008039E37}: the null renderer of capture mode.
constexpr CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Takes the lock before looking at the holder, so the renderer cannot be reset between the test
// and the call. An empty holder gives E_POINTER.
template <class Holder, class Call>
HRESULT Forward(CCriticalSection& lock, Holder& holder, Call call)
{
    CAutoLock hold(lock);
    return holder ? call(*holder) : E_POINTER;
}

} // namespace

// Both accepted interfaces give the same pointer, and the reference is added before it is handed
// out.
HRESULT CDSLibUPGrabberCB::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISampleGrabberCB) {
        *out = static_cast<ISampleGrabberCB*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// Called while the graph is streaming, with a plain pointer back to the player; the player must
// therefore outlive the streaming.
HRESULT CDSLibUPGrabberCB::SampleCB(double sampleTime, IMediaSample* sample)
{
    return m_player->SampleCB(sampleTime, sample);
}

// Style, position and size count only with an owner window, and each may be null, which leaves the
// member's initial value. Position is read as left, top and size as width, height. Construction
// runs to its end even if the graph failed; the caller learns of that only through result.
CDSLibUniPlayer::CDSLibUniPlayer(IUnknown* outer, HRESULT* result, HWND owner, const LONG* style,
                                 const LONG* leftTop, const LONG* size, bool capture)
    : CDSLibBaseObject(outer, "CDSLibUniPlayer"), m_capture(capture)
{
    Note("CDSLibUniPlayer::CDSLibUniPlayer Start");
    filters::RegisterVideoRenderer();
    if (owner) {
        m_owner = owner;
        if (style)
            m_style = *style;
        if (leftTop) {
            m_left = leftTop[0];
            m_top = leftTop[1];
        }
        if (size) {
            m_width = size[0];
            m_height = size[1];
        }
    }
    m_grabberCallback = std::make_unique<CDSLibUPGrabberCB>(this);
    // The controls and the audio renderer share the player's own lock, so their work excludes the
    // player's control calls.
    m_controls = std::make_unique<CDSLibBaseControls>(nullptr, "UniPlayerControls", &m_graph, &m_lock);
    m_videoRenderer = std::make_unique<CDSLibBaseVideoRenderer>(nullptr, "UniPlayerVideo", &m_graph);
    m_audioRenderer = std::make_unique<CDSLibBaseAudioRenderer>(nullptr, "UniPlayerAudio", &m_graph, &m_lock);
    if (result)
        *result = m_graph.GetConstructionResult();
}

// The order matters: playback stops before anything it uses goes away, the source takes its
// filters out while m_graph still exists, and the callback object goes last. The lock is released
// at the end of this body, before the members, m_lock among them, are destroyed.
CDSLibUniPlayer::~CDSLibUniPlayer()
{
    CAutoLock lock(m_lock);
    m_controls->Stop();
    m_source.reset();
    if (m_graph.GetFilterGraph())
        m_filterSet.RemoveAllFrom(m_graph.GetFilterGraph());
    m_controls.reset();
    m_videoRenderer.reset();
    m_audioRenderer.reset();
    m_grabberCallback.reset();
}

void CDSLibUniPlayer::Note(const char* line)
{
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    m_log.Log("%s", line);
    m_log.AddLine(ToWideText(line).c_str());
}

// The renderer interfaces are answered by the player itself, whose methods add the lock and the
// null test. The controls interface comes from the m_controls object directly.
HRESULT CDSLibUniPlayer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (iid == IID_IFileSinkFilter)
        return GetInterface(static_cast<IFileSinkFilter*>(this), out);
    if (iid == IID_IDSLibBaseControls)
        return m_controls ? m_controls->NonDelegatingQueryInterface(iid, out) : E_POINTER;
    if (iid == IID_IDSLibBaseVideoRenderer)
        return GetInterface(static_cast<IDSLibBaseVideoRenderer*>(this), out);
    if (iid == IID_IDSLibBaseAudioRenderer)
        return GetInterface(static_cast<IDSLibBaseAudioRenderer*>(this), out);
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

// Closes the current file before it looks at the new path, so a null path or a failed Open leaves
// the player without a source. A null path is the way to close a file and gives S_FALSE.
HRESULT CDSLibUniPlayer::SetFileName(const WCHAR* path, const AM_MEDIA_TYPE*)
{
    CAutoLock lock(m_lock);
    IGraphBuilder* graph = m_graph.GetGraphBuilder();
    if (!graph)
        return E_POINTER;
    HRESULT hr = m_graph.GetMediaControl()->Stop();
    // The renderers are removed while the old source still exists; only then do the source and the
    // player's own filters go.
    if (FAILED(hr) || FAILED(hr = m_videoRenderer->RemoveRenderer()) || FAILED(hr = m_audioRenderer->RemoveRenderer()))
        return hr;
    m_source.reset();
    m_hasAudio = false;
    if (FAILED(hr = m_filterSet.RemoveAllFrom(m_graph.GetFilterGraph())))
        return hr;
    if (!path)
        return S_FALSE;
    // The name is kept after opening because FrameRateOf may open the file a second time.
    m_fileName.assign(path, WideLength(path));
    m_source = std::make_unique<CDSLibUniFileSource>(nullptr, "UniFileSource", &m_graph);
    hr = m_source->Open(m_fileName.c_str(), 0);
    if (FAILED(hr)) {
        Note("CDSLibUniPlayer::SetFileName Error: Can't Open input media...");
        m_source.reset();
        return hr;
    }
    return BuildPlaybackChain();
}

// Uses the first pin of each group of the source's list, group 0 for video and group 1 for audio.
// Further pins are ignored.
HRESULT CDSLibUniPlayer::BuildPlaybackChain()
{
    IDSLibCnManager* outputs = nullptr;
    HRESULT hr = m_source->GetConnectionManager(&outputs);
    if (FAILED(hr))
        return hr;
    IPin* video = outputs->GetPinCount(0) > 0 ? outputs->GetPin(0, 0) : nullptr;
    IPin* audio = outputs->GetPinCount(1) > 0 ? outputs->GetPin(1, 0) : nullptr;
    m_hasAudio = audio != nullptr;
    if (!audio && FAILED(hr = m_audioRenderer->RemoveRenderer()))
        return hr;
    if (m_capture)
        return BuildCaptureChain(video, audio);
    if (!m_owner)
        return S_OK; // no window: nothing is connected
    // The window is set only after the video is connected, so the renderer is already part of the
    // chain when it gets its owner.
    if (video && (FAILED(hr = m_videoRenderer->ConnectVideo(video, nullptr)) ||
                  FAILED(hr = m_videoRenderer->SetVideoWindow(m_owner, m_style, m_left, m_top, m_width, m_height))))
        return hr;
    if (audio && FAILED(hr = m_audioRenderer->ConnectAudio(audio)))
        return hr;
    return S_OK;
}

// Filters added here belong to the player's own set, apart from the source's set; SetFileName and
// the destructor empty it.
HRESULT CDSLibUniPlayer::AddOwnFilter(REFCLSID clsid, const WCHAR* name, IBaseFilter** filter)
{
    HRESULT hr = m_graph.AddFilterByClsid(filter, clsid, name);
    if (SUCCEEDED(hr))
        m_filterSet.Add(*filter);
    return hr;
}

// Connect may insert converters between the pins, which is how decoded video of another format can
// reach a grabber that accepts only RGB24.
HRESULT CDSLibUniPlayer::ConnectToInput(IPin* upstream, IBaseFilter* filter)
{
    ComPtr<IPin> input;
    HRESULT hr = GetInputPin(filter, 0, input.Put());
    return SUCCEEDED(hr) ? m_graph.GetGraphBuilder()->Connect(upstream, input.Get()) : hr;
}

// Places the grabber between the video decoder and its renderer, then prepares the frame buffer
// and the stream descriptions. Video is required; audio is optional.
HRESULT CDSLibUniPlayer::BuildCaptureChain(IPin* video, IPin* audio)
{
    if (!video)
        return E_POINTER;
    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<ISampleGrabber> grabber;
    HRESULT hr = AddOwnFilter(CLSID_SampleGrabber, u"Sample Grabber", grabberFilter.Put());
    if (SUCCEEDED(hr))
        hr = grabberFilter.As(IID_ISampleGrabber, grabber);
    if (FAILED(hr))
        return hr;
    // The media type has to be set before the connection, because it limits what the grabber
    // accepts. GUID_NULL leaves the format type open, so PrepareFrameBuffer checks what was
    // agreed.
    m_captureType = CMediaType();
    m_captureType.SetType(MEDIATYPE_Video);
    m_captureType.SetSubtype(MEDIASUBTYPE_RGB24);
    m_captureType.SetFormatType(GUID_NULL);
    // The 0 selects SampleCB, not BufferCB, as the method the grabber calls.
    if (FAILED(hr = grabber->SetMediaType(&m_captureType)) ||
        FAILED(hr = grabber->SetCallback(m_grabberCallback.get(), 0)) ||
        FAILED(hr = ConnectToInput(video, grabberFilter.Get())))
        return hr;
    ComPtr<IPin> grabbed;
    if (FAILED(hr = GetOutputPin(grabberFilter.Get(), 0, grabbed.Put())))
        return hr;
    // Without a window each stream still needs an end, so null renderers consume the samples and
    // frames go on reaching the callback.
    if (!m_owner) {
        ComPtr<IBaseFilter> nullVideo, nullAudio;
        if (FAILED(hr = AddOwnFilter(kNullRenderer, u"Null Video", nullVideo.Put())) ||
            FAILED(hr = ConnectToInput(grabbed.Get(), nullVideo.Get())))
            return hr;
        if (audio && (FAILED(hr = AddOwnFilter(kNullRenderer, u"Null Audio", nullAudio.Put())) ||
                      FAILED(hr = ConnectToInput(audio, nullAudio.Get()))))
            return hr;
    } else {
        if (FAILED(hr = m_videoRenderer->ConnectVideo(grabbed.Get(), nullptr)) ||
            FAILED(hr = m_videoRenderer->SetVideoWindow(m_owner, m_style, m_left, m_top, m_width, m_height)))
            return hr;
        if (audio && FAILED(hr = m_audioRenderer->ConnectAudio(audio)))
            return hr;
    }
    // Only possible now: the grabber knows its connected type, and with it the image size, after
    // the connection.
    if (FAILED(hr = PrepareFrameBuffer(grabber.Get())))
        return hr;
    // Audio comes first because DescribeAudio sets its duration to -1, and DescribeVideo then
    // writes the real duration into both descriptions. In the other order the audio duration would
    // be lost.
    if (audio)
        DescribeAudio(audio);
    DescribeVideo(video);
    return S_OK;
}

HRESULT CDSLibUniPlayer::PrepareFrameBuffer(ISampleGrabber* grabber)
{
    CMediaType connected;
    HRESULT hr = grabber->GetConnectedMediaType(&connected);
    if (FAILED(hr))
        return hr;
    // The format block is read as a VIDEOINFOHEADER below, so its type, pointer and length are all
    // checked before the cast.
    bool usable = connected.majortype == MEDIATYPE_Video && connected.subtype == MEDIASUBTYPE_RGB24 &&
                  connected.formattype == FORMAT_VideoInfo && connected.pbFormat &&
                  connected.cbFormat >= sizeof(VIDEOINFOHEADER);
    if (!usable)
        return VFW_E_INVALIDMEDIATYPE;
    m_captureType = connected;
    m_frameHeader = reinterpret_cast<const VIDEOINFOHEADER*>(connected.pbFormat)->bmiHeader;
    // Rows padded to 4 bytes, the height's magnitude (top-down images have a negative one).
    std::size_t stride = (std::size_t(std::abs(m_frameHeader.biWidth)) * 3 + 3) & ~std::size_t(3);
    // A nonzero biSizeImage is taken as it is. Otherwise an image of 638 by -480 gives 638 * 3 =
    // 1914, a stride of 1916 and 1916 * 480 = 919680 bytes.
    std::size_t pixels = m_frameHeader.biSizeImage ? m_frameHeader.biSizeImage
                                                   : stride * std::size_t(std::abs(m_frameHeader.biHeight));
    // The buffer is the bitmap header followed by the pixels. It is replaced under the mutex,
    // since SampleCB and GetFrame use it from other threads, and a size of 0 marks that no frame
    // has arrived yet.
    std::lock_guard<std::mutex> hold(m_frameMutex);
    m_frame.assign(sizeof(BITMAPINFOHEADER) + pixels, 0);
    std::memcpy(m_frame.data(), &m_frameHeader, sizeof(BITMAPINFOHEADER));
    m_newestSize = 0;
    return S_OK;
}

// The defaults are written first, so a format that cannot be read leaves zeros and a duration of
// -1.
void CDSLibUniPlayer::DescribeAudio(IPin* audio)
{
    WAVEFORMATEX wave{};
    std::memset(&m_audioInfo, 0, sizeof(m_audioInfo));
    m_audioInfo.size = sizeof(AudioStreamInfo);
    m_audioInfo.duration = -1;
    if (GetWaveFormat(audio, &wave) != S_OK)
        return;
    m_audioInfo.formatTag = wave.wFormatTag;
    m_audioInfo.channels = wave.nChannels;
    m_audioInfo.samplesPerSec = wave.nSamplesPerSec;
    m_audioInfo.avgBytesPerSec = wave.nAvgBytesPerSec;
    m_audioInfo.bitsPerSample = wave.wBitsPerSample;
}

void CDSLibUniPlayer::DescribeVideo(IPin* video)
{
    VideoHeader header{};
    std::memset(&m_videoInfo, 0, sizeof(m_videoInfo));
    m_videoInfo.size = sizeof(VideoStreamInfo);
    // -1 stands for unknown and remains wherever the calls below fail.
    m_videoInfo.duration = m_videoInfo.frameRate = -1;
    m_videoInfo.duration100ns = -1;
    if (GetVideoHeader(video, &header) == S_OK) {
        m_videoInfo.width = header.bmiHeader.biWidth;
        m_videoInfo.height = header.bmiHeader.biHeight;
        m_videoInfo.planes = header.bmiHeader.biPlanes;
        m_videoInfo.bitCount = header.bmiHeader.biBitCount;
        m_videoInfo.compression = header.bmiHeader.biCompression;
        m_videoInfo.aspectX = std::int32_t(header.dwPictAspectRatioX);
        m_videoInfo.aspectY = std::int32_t(header.dwPictAspectRatioY);
    }
    // Durations come in units of 100 ns: 50000000 becomes 5.0 seconds.
    LONGLONG duration = 0;
    if (SUCCEEDED(m_controls->GetDuration(&duration))) {
        m_videoInfo.duration100ns = duration;
        m_videoInfo.duration = m_audioInfo.duration = double(duration) * 1e-7;
    }
    m_videoInfo.frameRate = FrameRateOf(header);
}

// Prefers the header's frame time: 400000 units of 100 ns give 1e7 / 400000 = 25 frames per
// second. Without one, the file is opened again through IMediaDet, and -1 means that neither way
// gave a rate.
double CDSLibUniPlayer::FrameRateOf(const VideoHeader& header)
{
    if (header.AvgTimePerFrame > 0)
        return 1e7 / double(header.AvgTimePerFrame);
    ComPtr<IMediaDet> detector;
    LONG streams = 0;
    if (FAILED(dshow::OpenMediaDet(m_fileName, detector, &streams)))
        return -1;
    // The stream has to be made current before its type and rate are asked for. The first video
    // stream that answers every call wins, and one that fails is passed over.
    for (LONG i = 0; i < streams; ++i) {
        GUID major{};
        double rate = 0;
        if (SUCCEEDED(detector->put_CurrentStream(i)) && SUCCEEDED(detector->get_StreamType(&major)) &&
            major == MEDIATYPE_Video && SUCCEEDED(detector->get_FrameRate(&rate)))
            return rate;
    }
    return -1;
}

// Takes only m_frameMutex, never m_lock. Control calls hold m_lock while they stop the graph, and
// stopping waits for the streaming threads, so asking for m_lock here could block both sides.
HRESULT CDSLibUniPlayer::SampleCB(double, IMediaSample* sample)
{
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) {
        std::fputs("SampleCB: GetPointer FAILED\n", stderr);
        return hr;
    }
    std::lock_guard<std::mutex> lock(m_frameMutex);
    std::size_t room = m_frame.size() > sizeof(BITMAPINFOHEADER) ? m_frame.size() - sizeof(BITMAPINFOHEADER) : 0;
    // The copy is limited to the room behind the header: with 919680 bytes of room, a sample of
    // 921600 is cut to 919680. A negative length counts as 0.
    m_newestSize = std::min<std::size_t>(room, std::size_t(std::max<LONG>(sample->GetActualDataLength(), 0)));
    std::memcpy(m_frame.data() + sizeof(BITMAPINFOHEADER), data, m_newestSize);
    return S_OK;
}

// Returns a copy of the whole buffer, header included, so the caller can use it while new samples
// arrive. Before the first sample the result is empty.
std::vector<BYTE> CDSLibUniPlayer::GetFrame()
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_newestSize ? m_frame : std::vector<BYTE>();
}

HRESULT CDSLibUniPlayer::GetRendererClsid(CLSID* clsid)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.GetRendererClsid(clsid); });
}

// The values go to the renderer without being stored in the player, so the next file is shown
// again with m_owner and the stored position.
HRESULT CDSLibUniPlayer::SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height)
{
    return Forward(m_lock, m_videoRenderer,
                   [&](auto& r) { return r.SetVideoWindow(owner, style, left, top, width, height); });
}

HRESULT CDSLibUniPlayer::SetFullScreen(BOOL on, HWND drain)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.SetFullScreen(on, drain); });
}

HRESULT CDSLibUniPlayer::IsFullScreen(BOOL* on)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.IsFullScreen(on); });
}

HRESULT CDSLibUniPlayer::GetVideoWindowHandle(HWND* window)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.GetVideoWindowHandle(window); });
}

// Asks the video renderer for its image, so it does not depend on capture mode as GetFrame does.
HRESULT CDSLibUniPlayer::GetCurrentImage(LONG* size, LONG* buffer)
{
    return Forward(m_lock, m_videoRenderer, [&](auto& r) { return r.GetCurrentImage(size, buffer); });
}

// The volume and balance calls reach the audio renderer object even when the file has no audio;
// m_hasAudio is not consulted, and the renderer's own result is returned.
HRESULT CDSLibUniPlayer::GetVolume(LONG* volume)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.GetVolume(volume); });
}

HRESULT CDSLibUniPlayer::SetVolume(LONG volume)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.SetVolume(volume); });
}

HRESULT CDSLibUniPlayer::GetBalance(LONG* balance)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.GetBalance(balance); });
}

HRESULT CDSLibUniPlayer::SetBalance(LONG balance)
{
    return Forward(m_lock, m_audioRenderer, [&](auto& r) { return r.SetBalance(balance); });
}
