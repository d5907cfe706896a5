/*
 * Adapts the disc preview to the player interface the control drives. AttachVideoWindow fetches
 * the renderer interfaces once and keeps them until destruction; before it they are null.
 * RefreshVideoInfo stores a description that DisplaySize and VideoSize read, so it has to be
 * called again when another title is chosen.
 */
#include "medialib/player/DSGDvdPlayer.h"

#include "vrx/VRXTrace.h"

#include <cstdlib>

namespace {

constexpr const char* kSource = ".\\DSGMediaPlayer.cpp";

} // namespace

CDSGDvdPlayer::CDSGDvdPlayer() : CDSLibDVDSimplePreview(nullptr, nullptr)
{
}

CDSGDvdPlayer::~CDSGDvdPlayer()
{
    if (m_audio)
        m_audio->Release();
    if (m_video)
        m_video->Release();
}

HRESULT CDSGDvdPlayer::AttachVideoWindow(HWND window, const LONG* leftTop, const LONG* size)
{
    // A second call reuses the interfaces it already holds, so no reference is taken twice.
    if (!m_audio && FAILED(QueryInterface(IID_IDSLibBaseAudioRenderer, reinterpret_cast<void**>(&m_audio))))
        return ReportError(theTrace, kSource, 3410, E_NOINTERFACE);
    if (!m_video && FAILED(QueryInterface(IID_IDSLibBaseVideoRenderer, reinterpret_cast<void**>(&m_video))))
        return ReportError(theTrace, kSource, 3420, E_NOINTERFACE);
    HRESULT hr = m_video->SetVideoWindow(window, 0, leftTop[0], leftTop[1], size[0], size[1]);
    return FAILED(hr) ? ReportError(theTrace, kSource, 3430, hr) : S_OK;
}

HRESULT CDSGDvdPlayer::RefreshVideoInfo()
{
    // Read into a local first, so a failed read keeps the previous description.
    VideoStreamInfo description{};
    HRESULT hr = GetVideoStreamInfo(0, &description);
    if (FAILED(hr))
        return ReportError(theTrace, kSource, 3450, hr);
    m_description = description;
    return S_OK;
}

void CDSGDvdPlayer::DisplaySize(LONG* width, LONG* height) const
{
    // A zero size marks a description not yet read. The outputs stay untouched, which is why
    // VideoSize starts its own at 0 and then returns false.
    if (m_description.size == 0)
        return;
    bool display = m_description.aspectX != 0 && m_description.aspectY != 0;
    *width = display ? m_description.aspectX : m_description.width;
    *height = display ? m_description.aspectY : std::abs(m_description.height);
}

HRESULT CDSGDvdPlayer::SupportsItemKind(int kind) const
{
    if (kind == 1)
        return m_supportsDiscItems ? S_OK : E_FAIL;
    if (kind == 2 || kind == 3)
        return m_supportsDvdVr ? S_OK : E_FAIL;
    return E_INVALIDARG;
}

HRESULT CDSGDvdPlayer::PlayerStop()
{
    // Stopping comes first, then the rewind, whose result is returned.
    Stop();
    return SetPosition(0);
}

int CDSGDvdPlayer::PlayerPlace(int* segment, LONGLONG* filePosition, LONGLONG* segmentPosition)
{
    LONGLONG position = 0;
    bool read = SUCCEEDED(GetPosition(&position, nullptr));
    // An open title or track counts as one segment, number 0, so the file position and the segment
    // position are the same value. The return value is 0 when the position was read and 1 when
    // not.
    if (segment)
        *segment = 0;
    if (filePosition)
        *filePosition = position;
    if (segmentPosition)
        *segmentPosition = position;
    return read ? 0 : 1;
}

bool CDSGDvdPlayer::VideoSize(SIZE* size)
{
    LONG width = 0, height = 0;
    DisplaySize(&width, &height);
    *size = SIZE{width, height};
    return width > 0 && height > 0;
}
