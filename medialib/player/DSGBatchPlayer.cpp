/*
 * Adapts the segment-list player to the player interface the control drives. The constructor
 * queries the player for its own interfaces and registers a segment callback; the Player... calls
 * then go through those interfaces. ReadVideoDescriptions fills a list with one description per
 * segment, and each segment change copies its entry into the current description, from which size
 * and frame rate are answered. One mutex guards the list and the current description, so the list
 * has to be read before segment changes can find their entries.
 */
#include "medialib/player/DSGBatchPlayer.h"

#include "medialib/player/DSGMediaPlayer.h"
#include "vrx/VRXTrace.h"

namespace {

constexpr const char* kSource = ".\\DSGMediaPlayer.cpp";

template <class T>
T* Interface(CDSLibBatchPlayer& player, REFIID iid)
{
    T* out = nullptr;
    // The result is not passed on; the methods that use the control interface test it for null
    // instead.
    player.QueryInterface(iid, reinterpret_cast<void**>(&out));
    return out;
}

void ReleaseInterface(IUnknown* unknown)
{
    if (unknown)
        unknown->Release();
}

} // namespace

CDSGBatchPlayer::CDSGBatchPlayer(CDSGMediaPlayer* owner, HWND videoOwner, const LONG* leftTop, const LONG* size)
    : CDSLibBatchPlayer(videoOwner, nullptr, leftTop, size), m_owner(owner)
{
    // Each successful query adds a reference, which the destructor gives back.
    m_controls = Interface<IDSLibBaseControls>(*this, IID_IDSLibBaseControls);
    m_segmentList = Interface<IDSLibSegmentsContols>(*this, IID_IDSLibSegmentsContols);
    m_audio = Interface<IDSLibBaseAudioRenderer>(*this, IID_IDSLibBaseAudioRenderer);
    m_video = Interface<IDSLibBaseVideoRenderer>(*this, IID_IDSLibBaseVideoRenderer);
    SetSegmentCallback(&CDSGBatchPlayer::OnSegmentChange, this);
}

CDSGBatchPlayer::~CDSGBatchPlayer()
{
    // The callback carries a raw pointer to this object, so playback is stopped and the callback
    // removed before the members it uses go away.
    Stop();
    SetSegmentCallback(nullptr, nullptr);
    ReleaseInterface(m_controls);
    ReleaseInterface(m_segmentList);
    ReleaseInterface(m_audio);
    ReleaseInterface(m_video);
}

HRESULT CDSGBatchPlayer::ReadVideoDescriptions()
{
    int count = 0;
    GetSegmentCount(&count);
    // Filled outside the lock and moved in only when complete, so a failure on one segment leaves
    // the old list in place.
    std::vector<VideoStreamInfo> descriptions(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        HRESULT hr = GetSegmentMediaInfo(i, &descriptions[std::size_t(i)], nullptr);
        if (FAILED(hr))
            return ReportError(theTrace, kSource, 3260, hr);
    }
    std::lock_guard<std::mutex> lock(m_descriptionLock);
    m_descriptions = std::move(descriptions);
    m_description = m_descriptions.empty() ? VideoStreamInfo{} : m_descriptions.front();
    return S_OK;
}

void CDSGBatchPlayer::DisplaySize(LONG* width, LONG* height)
{
    std::lock_guard<std::mutex> lock(m_descriptionLock);
    // With aspect values 16 and 9 the result is 16 by 9, not pixels, so callers may rely only on
    // the proportions. A negative picture height loses its sign.
    bool display = m_description.aspectX != 0 && m_description.aspectY != 0;
    *width = display ? m_description.aspectX : m_description.width;
    *height = display ? m_description.aspectY : std::abs(m_description.height);
}

int CDSGBatchPlayer::OnSegmentChange(int index, void* self)
{
    return static_cast<CDSGBatchPlayer*>(self)->SegmentChanged(index);
}

int CDSGBatchPlayer::SegmentChanged(int index)
{
    {
        // The inner scope frees the mutex before the owner is told. The mutex is not recursive, so
        // an owner that asked for the size or frame rate from its handler would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(m_descriptionLock);
        if (index < 0 || std::size_t(index) >= m_descriptions.size())
            return ReportError(theTrace, kSource, 3301, E_INVALIDARG);
        m_description = m_descriptions[std::size_t(index)];
    }
    m_currentSegment = index;
    if (m_owner)
        m_owner->OnSegmentChanged(index);
    return 0;
}

HRESULT CDSGBatchPlayer::PlayerRun()
{
    return m_controls ? m_controls->Run() : E_POINTER;
}

HRESULT CDSGBatchPlayer::PlayerPause()
{
    return m_controls ? m_controls->Pause() : E_POINTER;
}

HRESULT CDSGBatchPlayer::PlayerStop()
{
    if (!m_controls)
        return E_POINTER;
    m_controls->Stop();
    // The result is that of the rewind; the one of Stop is dropped.
    return m_controls->SetCurrentPosition(0);
}

HRESULT CDSGBatchPlayer::PlayerSeek(LONGLONG position)
{
    return m_controls ? m_controls->SetCurrentPosition(position) : E_POINTER;
}

HRESULT CDSGBatchPlayer::PlayerPosition(LONGLONG* position, LONGLONG* duration)
{
    if (!m_controls)
        return E_POINTER;
    // Either pointer may be null; the duration is read only if the position did not fail.
    HRESULT hr = position ? m_controls->GetCurrentPosition(position) : S_OK;
    if (SUCCEEDED(hr) && duration)
        hr = m_controls->GetDuration(duration);
    return hr;
}

int CDSGBatchPlayer::PlayerPlace(int* segment, LONGLONG* filePosition, LONGLONG* segmentPosition)
{
    return GetPlayPosition(segment, filePosition, segmentPosition);
}

double CDSGBatchPlayer::FrameRate()
{
    std::lock_guard<std::mutex> lock(m_descriptionLock);
    return m_description.frameRate > 0 ? m_description.frameRate : 0.0;
}

bool CDSGBatchPlayer::VideoSize(SIZE* size)
{
    // The size is left unwritten until a segment change has arrived, even though segment 0's
    // description may already be loaded.
    if (m_currentSegment < 0)
        return false;
    LONG width = 0, height = 0;
    DisplaySize(&width, &height);
    *size = SIZE{width, height};
    return width > 0 && height > 0;
}
