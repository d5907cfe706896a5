/*
 * Shows video samples in a window and offers the window's settings through COM. DoRenderSample has
 * the sample converted to 32-bit pixels, top row first, and hands the frame to m_window; the
 * property methods change or read m_settings through two small helpers. m_renderMutex covers the
 * streaming flag and the scaler, m_settingsMutex the settings, and both are released before the
 * window is called. Pause and Run raise the streaming flag, Stop lowers it, and samples that come
 * while it is down are skipped.
 */
#include "platform/filters/VideoRenderer.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/ui/Messages.h"
#include "platform/win/WideText.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>

namespace {

constexpr GUID MEDIASUBTYPE_I420 = {0x30323449, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr LONG OATRUE = -1;

// One accepted pixel format: the media subtype, what swscale calls it, and the bit count the
// header must state as well.
struct PixelLayout {
    const GUID* subtype;
    AVPixelFormat format;
    WORD bitCount;
};

constexpr PixelLayout kLayouts[] = {
    {&MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32},  {&MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24},
    {&MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422, 16}, {&MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P, 12},
    {&MEDIASUBTYPE_I420, AV_PIX_FMT_YUV420P, 12},
};

// Returns the matching row of kLayouts, or null for a type that cannot be shown. The other helpers
// read pbFormat without checks, so a type has to pass here before HeaderOf or Planes is used on
// it.
const PixelLayout* LayoutOf(const AM_MEDIA_TYPE& mt)
{
    if (mt.majortype != MEDIATYPE_Video || mt.formattype != FORMAT_VideoInfo || !mt.pbFormat ||
        mt.cbFormat < sizeof(VIDEOINFOHEADER))
        return nullptr;
    const auto& header = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
    // A negative height is valid and means rows stored top down. The limit of 8192 also keeps the
    // sizes within 32 bits: 8192 * 8192 * 4 is 268435456.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biWidth > 8192 || std::abs(header.biHeight) > 8192)
        return nullptr;
    for (const PixelLayout& layout : kLayouts)
        if (*layout.subtype == mt.subtype && layout.bitCount == header.biBitCount)
            return &layout;
    return nullptr;
}

// Needs a type that LayoutOf accepted; pbFormat is read unchecked.
const BITMAPINFOHEADER& HeaderOf(const AM_MEDIA_TYPE& mt)
{
    return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
}

// Plane pointers and strides of a frame in the layout; RGB rows of a
// positive height run bottom up. False when the data is too short.
bool Planes(const PixelLayout& layout, const GUID& subtype, const BITMAPINFOHEADER& header, const BYTE* data,
            LONG length, const uint8_t* planes[3], int strides[3])
{
    int width = header.biWidth, height = std::abs(header.biHeight);
    if (layout.bitCount == 12) {
        // At 320 x 240 the brightness plane has 76800 bytes and each colour plane 160 * 120 =
        // 19200, so 115200 bytes are needed.
        int chroma = (width / 2) * (height / 2);
        if (length < width * height + 2 * chroma)
            return false;
        // YV12 stores V before U and I420 the other way round. Swscale expects U in plane 1 and V
        // in plane 2, so only the pointers are exchanged.
        bool swapped = subtype == MEDIASUBTYPE_YV12;
        planes[0] = data;
        planes[swapped ? 2 : 1] = data + width * height;
        planes[swapped ? 1 : 2] = data + width * height + chroma;
        strides[0] = width;
        strides[1] = strides[2] = width / 2;
        return true;
    }
    // Rows are padded to a multiple of 4 bytes: 24-bit rows 321 pixels wide hold 963 bytes and
    // take up 964.
    int stride = ((width * layout.bitCount / 8) + 3) & ~3;
    if (length < stride * height)
        return false;
    // The sign of the height sets the row order for RGB only; YUY2 is read top down either way.
    bool bottomUp = header.biHeight > 0 && layout.bitCount != 16;
    // Starts at the last row in memory, which is the top of the picture, and walks backwards with
    // a negative stride, so the output comes out top down without a separate flip.
    planes[0] = bottomUp ? data + stride * (height - 1) : data;
    strides[0] = bottomUp ? -stride : stride;
    return true;
}

// Writes a COM out parameter, or returns E_POINTER when the caller passed null, so the getters
// built on it need no check of their own.
template <class T>
HRESULT Store(T* out, T value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT CreateUnder(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CVideoRenderer(clsid, outer), iid, out);
}

} // namespace

namespace filters {

// Registers one implementation under three class ids; each object is told which id it was created
// for.
void RegisterVideoRenderer()
{
    com::RegisterClass(CLSID_VideoMixingRenderer,
                       [](IUnknown* o, REFIID i, void** p) { return CreateUnder(CLSID_VideoMixingRenderer, o, i, p); });
    com::RegisterClass(CLSID_VideoMixingRenderer9,
                       [](IUnknown* o, REFIID i, void** p) { return CreateUnder(CLSID_VideoMixingRenderer9, o, i, p); });
    com::RegisterClass(CLSID_VideoRenderer,
                       [](IUnknown* o, REFIID i, void** p) { return CreateUnder(CLSID_VideoRenderer, o, i, p); });
}

} // namespace filters

CVideoRenderer::CVideoRenderer(REFCLSID clsid, IUnknown* outer)
    : CBaseRenderer(clsid, outer), m_window(std::make_shared<CVideoWindow>())
{
    m_settings.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    m_settings.caption = "ActiveMovie Window";
}

CVideoRenderer::~CVideoRenderer()
{
    // The window is held by a shared_ptr, so it is destroyed explicitly here instead of whenever
    // the last reference goes.
    m_window->Destroy();
    // Accepts null, which is what remains when no sample was ever converted.
    sws_freeContext(m_scaler);
}

HRESULT CVideoRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    // A null out skips both tests and is left to the base class.
    if (out && iid == IID_IVideoWindow)
        return GetInterface(static_cast<IVideoWindow*>(this), out);
    if (out && iid == IID_IBasicVideo)
        return GetInterface(static_cast<IBasicVideo*>(this), out);
    return CBaseRenderer::NonDelegatingQueryInterface(iid, out);
}

HRESULT CVideoRenderer::CheckMediaType(const CMediaType* mt)
{
    // S_FALSE means refused but still passes SUCCEEDED, so callers have to compare with S_OK.
    return LayoutOf(*mt) ? S_OK : S_FALSE;
}

// Call with m_renderMutex held, since it replaces m_scaler. On false the frame may already be
// resized and must not be shown.
bool CVideoRenderer::Convert(const BYTE* data, LONG length, VideoFrame& frame)
{
    // Read again for each sample, so a changed size or format takes effect with the next one.
    const CMediaType& mt = GetPin(0)->CurrentMediaType();
    const PixelLayout* layout = LayoutOf(mt);
    if (!layout)
        return false;
    const BITMAPINFOHEADER& header = HeaderOf(mt);
    const uint8_t* planes[3] = {};
    int strides[3] = {};
    if (!Planes(*layout, mt.subtype, header, data, length, planes, strides))
        return false;
    frame.width = header.biWidth;
    frame.height = std::abs(header.biHeight);
    frame.pixels.resize(std::size_t(frame.width) * frame.height);
    // Hands back the same context while size and format stay the same, otherwise frees it and
    // makes a new one, so the old pointer must be overwritten. Source and target sizes are equal;
    // only the pixel format changes, and the cheap point filter is enough.
    m_scaler = sws_getCachedContext(m_scaler, frame.width, frame.height, layout->format, frame.width, frame.height,
                                    AV_PIX_FMT_BGR0, SWS_POINT, nullptr, nullptr, nullptr);
    if (!m_scaler)
        return false;
    uint8_t* target[1] = {reinterpret_cast<uint8_t*>(frame.pixels.data())};
    int targetStride[1] = {frame.width * 4};
    sws_scale(m_scaler, planes, strides, 0, frame.height, target, targetStride);
    return true;
}

HRESULT CVideoRenderer::DoRenderSample(IMediaSample* sample)
{
    BYTE* data = nullptr;
    // Failures here and below still return S_OK: one unusable sample is dropped and the stream
    // goes on.
    if (FAILED(sample->GetPointer(&data)))
        return S_OK;
    VideoFrame frame;
    {
        std::lock_guard<std::mutex> lock(m_renderMutex);
        if (!m_streaming || !Convert(data, sample->GetActualDataLength(), frame))
            return S_OK; // stopped meanwhile, or a short sample: skipped
    }
    // Called after the lock is released, so a Stop waiting in SetStreaming waits for the
    // conversion at most, not for the window.
    m_window->SetFrame(std::move(frame));
    return S_OK;
}

// Shares the mutex with DoRenderSample, so once this returns after switching off, no conversion is
// running and none starts until the flag is raised again.
void CVideoRenderer::SetStreaming(bool on)
{
    std::lock_guard<std::mutex> lock(m_renderMutex);
    m_streaming = on;
}

HRESULT CVideoRenderer::Stop()
{
    HRESULT hr = CBaseRenderer::Stop();
    // Done whatever the base class returned, so conversion ends even if its Stop reports an error.
    SetStreaming(false);
    return hr;
}

HRESULT CVideoRenderer::Pause()
{
    // Raised before the base class changes state; a sample delivered during that call would
    // otherwise be skipped.
    SetStreaming(true);
    return CBaseRenderer::Pause();
}

HRESULT CVideoRenderer::Run(REFERENCE_TIME start)
{
    SetStreaming(true);
    return CBaseRenderer::Run(start);
}

// Runs the change under the lock, then applies a copy after releasing it. The mutex is not
// recursive, so a call from the window back into a getter would deadlock if the lock were still
// held.
template <class Change>
HRESULT CVideoRenderer::ChangeSettings(Change change)
{
    VideoWindowSettings settings;
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        change(m_settings);
        settings = m_settings;
    }
    m_window->Apply(settings);
    return S_OK;
}

// Runs read under the lock and returns its result. The reader must not call ChangeSettings or
// ReadSettings, which take the same mutex.
template <class Read>
HRESULT CVideoRenderer::ReadSettings(Read read)
{
    std::lock_guard<std::mutex> lock(m_settingsMutex);
    return read(m_settings);
}

HRESULT CVideoRenderer::put_Caption(const WCHAR* caption)
{
    if (!caption)
        return E_POINTER;
    return ChangeSettings([&](VideoWindowSettings& s) { s.caption = ToNarrowText(caption); });
}

HRESULT CVideoRenderer::get_Caption(WCHAR** caption)
{
    if (!caption)
        return E_POINTER;
    return ReadSettings([&](const VideoWindowSettings& s) {
        WideString text = ToWideText(s.caption);
        // The caller owns the returned string and frees it with CoTaskMemFree. The + 1 makes room
        // for the closing null, which the copy below includes.
        auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
        if (!copy)
            return E_OUTOFMEMORY;
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        *caption = copy;
        return S_OK;
    });
}

HRESULT CVideoRenderer::put_WindowStyle(LONG style)
{
    return ChangeSettings([&](VideoWindowSettings& s) {
        s.style = style;
        // Visibility is held twice, as a flag and as the WS_VISIBLE bit. This method and
        // put_Visible update both, so neither setter leaves the two disagreeing.
        s.visible = (style & WS_VISIBLE) != 0;
    });
}

HRESULT CVideoRenderer::get_WindowStyle(LONG* style)
{
    return ReadSettings([&](const VideoWindowSettings& s) { return Store<LONG>(style, s.style | (s.visible ? WS_VISIBLE : 0)); });
}

HRESULT CVideoRenderer::put_Visible(LONG visible)
{
    return ChangeSettings([&](VideoWindowSettings& s) {
        s.visible = visible != 0;
        s.style = visible ? (s.style | WS_VISIBLE) : (s.style & ~LONG(WS_VISIBLE));
    });
}

HRESULT CVideoRenderer::get_Visible(LONG* visible)
{
    // Automation's true is -1, not 1, so callers that compare with OATRUE get the expected value.
    // The setters take any nonzero value as true.
    return ReadSettings([&](const VideoWindowSettings& s) { return Store<LONG>(visible, s.visible ? OATRUE : 0L); });
}

HRESULT CVideoRenderer::put_Owner(OAHWND owner)
{
    return ChangeSettings([&](VideoWindowSettings& s) { s.owner = reinterpret_cast<HWND>(owner); });
}

HRESULT CVideoRenderer::get_Owner(OAHWND* owner)
{
    return ReadSettings([&](const VideoWindowSettings& s) { return Store(owner, reinterpret_cast<OAHWND>(s.owner)); });
}

HRESULT CVideoRenderer::put_MessageDrain(OAHWND drain)
{
    return ChangeSettings([&](VideoWindowSettings& s) { s.drain = reinterpret_cast<HWND>(drain); });
}

HRESULT CVideoRenderer::get_MessageDrain(OAHWND* drain)
{
    return ReadSettings([&](const VideoWindowSettings& s) { return Store(drain, reinterpret_cast<OAHWND>(s.drain)); });
}

HRESULT CVideoRenderer::get_FullScreenMode(LONG* mode)
{
    return ReadSettings([&](const VideoWindowSettings& s) { return Store<LONG>(mode, s.fullScreen ? OATRUE : 0L); });
}

HRESULT CVideoRenderer::put_FullScreenMode(LONG mode)
{
    return ChangeSettings([&](VideoWindowSettings& s) { s.fullScreen = mode != 0; });
}

HRESULT CVideoRenderer::SetWindowPosition(LONG left, LONG top, LONG width, LONG height)
{
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    // Kept as edges, not sizes: left 10 and width 320 store a right edge of 330, and
    // GetWindowPosition subtracts again. Negative left and top are allowed.
    return ChangeSettings([&](VideoWindowSettings& s) { s.position = {left, top, left + width, top + height}; });
}

HRESULT CVideoRenderer::GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height)
{
    if (!left || !top || !width || !height)
        return E_POINTER;
    return ReadSettings([&](const VideoWindowSettings& s) {
        *left = s.position.left;
        *top = s.position.top;
        *width = RectWidth(s.position);
        *height = RectHeight(s.position);
        return S_OK;
    });
}

HRESULT CVideoRenderer::GetVideoSize(LONG* width, LONG* height)
{
    if (!width || !height)
        return E_POINTER;
    const CMediaType& mt = GetPin(0)->CurrentMediaType();
    // A pin without a usable video type fails this test, which also guards the header reads below.
    if (!LayoutOf(mt))
        return VFW_E_NOT_CONNECTED;
    *width = HeaderOf(mt).biWidth;
    *height = std::abs(HeaderOf(mt).biHeight);
    return S_OK;
}

// Meant to be called twice: with a null dib it only reports the size needed, then with a buffer of
// at least that size it writes a header followed by the pixels.
HRESULT CVideoRenderer::GetCurrentImage(LONG* bufferSize, LONG* dib)
{
    if (!bufferSize)
        return E_POINTER;
    // Works on a copy, so a frame arriving meanwhile cannot change the picture halfway through.
    VideoFrame frame;
    if (!m_window->CopyFrame(frame))
        return VFW_E_WRONG_STATE;
    LONG rowBytes = frame.width * 4;
    // For 320 x 240 this is 40 + 1280 * 240 = 307240 bytes. Rows of 4-byte pixels need no padding.
    LONG needed = LONG(sizeof(BITMAPINFOHEADER)) + rowBytes * frame.height;
    if (!dib) {
        *bufferSize = needed;
        return S_OK;
    }
    // The second call fetches the frame anew, so a size asked for earlier can be too small if the
    // picture has grown since.
    if (*bufferSize < needed)
        return E_OUTOFMEMORY;
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = frame.width;
    // A positive height declares the rows bottom up, so the loop below has to write them in
    // reverse.
    header.biHeight = frame.height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biSizeImage = DWORD(rowBytes * frame.height);
    auto* out = reinterpret_cast<BYTE*>(dib);
    std::memcpy(out, &header, sizeof(header));
    // Row 0 of the output is the frame's last row. The target offset counts bytes, the source
    // offset counts pixels.
    for (int row = 0; row < frame.height; ++row)
        std::memcpy(out + sizeof(header) + std::size_t(row) * rowBytes,
                    frame.pixels.data() + std::size_t(frame.height - 1 - row) * frame.width, rowBytes);
    *bufferSize = needed;
    return S_OK;
}
