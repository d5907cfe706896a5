/*
 * Turns a list time into a segment and a file position, opens that segment's file in the one
 * player, and limits playback to the segment's stop. SetPosition and Pause store the wanted time
 * in m_requested, and StartCurrent and OpenSegment resolve it from there. While the graph runs,
 * the worker sits in PlaySegments, where a completed segment leads through Advance to
 * OpenSegment(-1) until the list ends. A command that ends the worker sets m_abort first, and the
 * flag is cleared just before a new worker starts.
 */
#include "medialib/DSLibBatchPlayer.h"

#include "medialib/DSLibBatchPlayerControl.h"
#include "vrx/VRXWaitCursor.h"

#include <thread>

CDSLibBatchPlayer::CDSLibBatchPlayer(HWND window, const LONG* style, const LONG* leftTop, const LONG* size)
    : CDSLibBaseObject(nullptr, "CDSLibBatchPlayer"), m_window(window)
{
    if (style)
        m_style = *style;
    if (leftTop) {
        m_leftTop[0] = leftTop[0];
        m_leftTop[1] = leftTop[1];
    }
    if (size) {
        m_size[0] = size[0];
        m_size[1] = size[1];
    }
    m_batchControl = std::make_unique<CDSLibBatchPlayerControl>(this, &m_log);
    HRESULT hr = S_OK;
    // Arguments that were null stay null here, so the universal player can tell a value not given
    // from a zero. Given ones point at the members, which outlive the constructor call.
    m_player = std::make_unique<CDSLibUniPlayer>(nullptr, &hr, window, style ? &m_style : nullptr,
                                                 leftTop ? m_leftTop : nullptr, size ? m_size : nullptr, false);
    if (FAILED(hr))
        m_log.LogError(hr);
    // The segment list works on this same controls pointer, so it has to be fetched before the
    // list is built.
    m_player->NonDelegatingQueryInterface(IID_IDSLibBaseControls, reinterpret_cast<void**>(&m_controls));
    m_segments = std::make_unique<CDSLibSegmentsControl>(nullptr, m_controls, &m_log);
    m_segments->SetEditLock(0);
    SetApartment(m_player->GetGraph().GetApartmentModel());
}

CDSLibBatchPlayer::~CDSLibBatchPlayer()
{
    // The worker uses the list, the controls and the player, so it has to end before they go. The
    // list was given the controls pointer and is therefore dropped before the player.
    Stop();
    m_segments.reset();
    m_batchControl.reset();
    m_controls = nullptr; // its reference is the player's, which never ends by its count
    m_player.reset();
}

HRESULT CDSLibBatchPlayer::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_commandLock);
    *out = nullptr;
    if (iid == IID_IDSLibSegmentsContols)
        return GetInterface(static_cast<IDSLibSegmentsContols*>(this), out);
    // The batch control answers here instead of the universal player's own controls, so callers
    // get positions in list time rather than file time.
    if (iid == IID_IDSLibBaseControls)
        return m_batchControl->NonDelegatingQueryInterface(iid, out);
    if (iid == IID_IDSLibBaseAudioRenderer)
        return GetInterface(static_cast<IDSLibBaseAudioRenderer*>(this), out);
    if (iid == IID_IDSLibBaseVideoRenderer)
        return GetInterface(static_cast<IDSLibBaseVideoRenderer*>(this), out);
    return E_NOINTERFACE;
}

// Holds the command lock for the whole call and passes its result on, or gives E_POINTER when
// there is no list.
template <class Call>
HRESULT CDSLibBatchPlayer::WithList(Call call)
{
    CAutoLock lock(m_commandLock);
    return m_segments ? call(*m_segments) : E_POINTER;
}

template <class Call>
HRESULT CDSLibBatchPlayer::WithPlayer(Call call)
{
    CAutoLock lock(m_commandLock);
    return m_player ? call(*m_player) : E_POINTER;
}

HRESULT CDSLibBatchPlayer::AddSegment(const LONGLONG* start, const LONGLONG* stop, const WCHAR* path,
                                      const LONGLONG* fileDuration)
{
    // Under the list's own lock only, which the file's analysis does not
    // hold: the commands and position queries of a playing player go on.
    return m_segments->AddSegment(start, stop, path, fileDuration);
}

HRESULT CDSLibBatchPlayer::ClearSegments()
{
    // The list is cleared first: if it refuses, the player keeps its file. Success codes from
    // closing the file are folded into S_OK.
    return WithList([&](CDSLibSegmentsControl& list) {
        HRESULT hr = list.ClearSegments();
        if (FAILED(hr))
            return hr;
        hr = m_player->SetFileName(nullptr, nullptr);
        return SUCCEEDED(hr) ? S_OK : hr;
    });
}

HRESULT CDSLibBatchPlayer::GetSegmentCount(int* count)
{
    return WithList([&](CDSLibSegmentsControl& list) { return list.GetSegmentCount(count); });
}

HRESULT CDSLibBatchPlayer::GetSegment(int index, LONGLONG* start, LONGLONG* stop, WCHAR** path)
{
    return WithList([&](CDSLibSegmentsControl& list) { return list.GetSegment(index, start, stop, path); });
}

HRESULT CDSLibBatchPlayer::GetSegmentMediaInfo(int index, VideoStreamInfo* video, AudioStreamInfo* audio)
{
    return WithList([&](CDSLibSegmentsControl& list) { return list.GetSegmentMediaInfo(index, video, audio); });
}

HRESULT CDSLibBatchPlayer::GetTotalDuration(LONGLONG* duration)
{
    return WithList([&](CDSLibSegmentsControl& list) { return list.GetTotalDuration(duration); });
}

HRESULT CDSLibBatchPlayer::GetCurrentSegment(int* index)
{
    return WithList([&](CDSLibSegmentsControl& list) { return list.GetCurrentSegment(index); });
}

HRESULT CDSLibBatchPlayer::SetSegmentCallback(SegmentChangeCallback callback, void* data)
{
    // Under the list's own callback lock only: a running callback may wait for the command lock.
    return m_segments->SetSegmentCallback(callback, data);
}

int CDSLibBatchPlayer::GetPlayPosition(int* index, LONGLONG* filePosition, LONGLONG* offset)
{
    CAutoLock lock(m_commandLock);
    return m_segments ? m_segments->GetPlayPosition(index, filePosition, offset) : 1;
}

HRESULT CDSLibBatchPlayer::GetRendererClsid(CLSID* clsid)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.GetRendererClsid(clsid); });
}

HRESULT CDSLibBatchPlayer::SetVideoWindow(HWND owner, LONG style, LONG left, LONG top, LONG width, LONG height)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.SetVideoWindow(owner, style, left, top, width, height); });
}

HRESULT CDSLibBatchPlayer::SetFullScreen(BOOL on, HWND drain)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.SetFullScreen(on, drain); });
}

HRESULT CDSLibBatchPlayer::IsFullScreen(BOOL* on)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.IsFullScreen(on); });
}

HRESULT CDSLibBatchPlayer::GetVideoWindowHandle(HWND* window)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.GetVideoWindowHandle(window); });
}

HRESULT CDSLibBatchPlayer::GetCurrentImage(LONG* size, LONG* buffer)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.GetCurrentImage(size, buffer); });
}

HRESULT CDSLibBatchPlayer::GetVolume(LONG* volume)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.GetVolume(volume); });
}

HRESULT CDSLibBatchPlayer::SetVolume(LONG volume)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.SetVolume(volume); });
}

HRESULT CDSLibBatchPlayer::GetBalance(LONG* balance)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.GetBalance(balance); });
}

HRESULT CDSLibBatchPlayer::SetBalance(LONG balance)
{
    return WithPlayer([&](CDSLibUniPlayer& p) { return p.SetBalance(balance); });
}

// Loads the file only if the list does not report it open, so a segment whose file is already open
// needs a seek alone.
HRESULT CDSLibBatchPlayer::OpenFileOf(int index, bool* changed)
{
    *changed = false;
    BYTE open = 0;
    HRESULT hr = m_segments->IsFileOpen(index, &open);
    if (FAILED(hr) || open)
        return hr;
    WideString path = m_segments->GetPath(index);
    if (path.empty())
        return HRESULT(-1);
    // The list is told only after the player took the file, so a failed load is not marked open
    // and is tried again next time.
    if (FAILED(hr = m_player->SetFileName(path.c_str(), nullptr)) || FAILED(hr = m_segments->MarkFileOpen(index)))
        return hr;
    *changed = true;
    return S_OK;
}

HRESULT CDSLibBatchPlayer::OpenSegment(int index, bool* reopened)
{
    CAutoLock lock(m_switchLock);
    m_playState = 0;
    // Read before the file changes, because full screen may be left below and the caller needs to
    // know that it was on.
    BOOL fullScreen = FALSE;
    m_player->IsFullScreen(&fullScreen);
    // With 2 as the current index, -1 selects segment 3, while an index of 0 or more is taken as
    // it is.
    int target = index >= 0 ? index : m_segments->GetCurrentIndex() + 1;
    int count = 0;
    m_segments->GetSegmentCount(&count);
    // Past the last segment this fails, which is how the worker's advance finds the end of the
    // list.
    if (count == 0 || target >= count)
        return E_FAIL;
    BYTE open = 0;
    m_segments->IsFileOpen(target, &open);
    // Full screen is left only when a file has to be loaded; within an open file it stays on.
    if (!open)
        m_player->SetFullScreen(FALSE, nullptr);
    HRESULT hr = OpenFileOf(target, reopened);
    if (FAILED(hr))
        return hr;
    *reopened = *reopened && fullScreen;
    int found = -1;
    LONGLONG position = 0;
    if (FAILED(hr = m_segments->FindSegmentAt(m_requested, &found, &position)))
        return hr;
    // A seek finds the target itself and keeps its position inside the segment. An advance still
    // has the earlier time in m_requested, so another segment is found and play begins at the
    // target's start.
    if (found != target)
        position = m_segments->GetStart(target);
    m_controls->SetPositions(position, m_segments->GetStop(target));
    m_segments->SetCurrentIndex(target);
    return S_OK;
}

HRESULT CDSLibBatchPlayer::Advance()
{
    bool fullScreenAgain = false;
    HRESULT hr = OpenSegment(-1, &fullScreenAgain);
    if (FAILED(hr))
        return hr;
    // OpenSegment has let go of the switch lock by now, so the callback may stop or seek the
    // player before the graph is run.
    NotifySwitch(m_segments->GetCurrentIndex());
    CAutoLock lock(m_switchLock);
    // StopWorker sets m_abort before it takes the switch lock. Either the flag is seen here, or
    // the graph runs first and StopWorker stops it afterwards.
    if (m_abort)
        return S_OK;
    bool running = SUCCEEDED(m_controls->Run());
    m_playState = running ? 2 : 0;
    if (running && fullScreenAgain)
        m_player->SetFullScreen(TRUE, nullptr);
    return S_OK;
}

void CDSLibBatchPlayer::NotifySwitch(int index)
{
    if (index >= 0)
        m_segments->NotifySegmentChange(index);
}

// Resolves m_requested anew, so Play goes on from wherever Pause, Stop or a seek left it. The
// index is reported even when the segment is the same as before, and stays at the caller's -1 when
// no file could be opened.
HRESULT CDSLibBatchPlayer::StartCurrent(int* switched)
{
    CAutoLock lock(m_switchLock);
    m_playState = 0;
    int index = -1;
    LONGLONG position = 0;
    HRESULT hr = m_segments->FindSegmentAt(m_requested, &index, &position);
    bool changed = false;
    if (FAILED(hr) || FAILED(hr = OpenFileOf(index, &changed)))
        return hr;
    m_controls->Pause();
    m_controls->SetPositions(position, m_segments->GetStop(index));
    m_controls->Pause();
    m_segments->SetCurrentIndex(index);
    *switched = index;
    m_playState = SUCCEEDED(m_controls->Run()) ? 2 : 0;
    return S_OK;
}

HRESULT CDSLibBatchPlayer::Play()
{
    int switched = -1;
    HRESULT hr;
    {
        // The inner block releases the command lock before the callback is told, since the
        // callback may issue commands of its own.
        CAutoLock lock(m_commandLock);
        hr = StartPlaying(&switched);
    }
    NotifySwitch(switched);
    return hr;
}

HRESULT CDSLibBatchPlayer::StartPlaying(int* switched)
{
    if (!m_player)
        return E_POINTER;
    HRESULT hr = StartCurrent(switched);
    if (FAILED(hr))
        return hr;
    // After a Pause the worker is still waiting, so the graph run by StartCurrent is enough and no
    // second thread is started. S_FALSE tells this case apart.
    if (IsRunning()) {
        m_playState = 2;
        return S_FALSE;
    }
    // Cleared before the thread starts, as PlaySegments leaves its loop at once when it finds the
    // flag set.
    m_abort = false;
    if (Start() != 1)
        return E_FAIL;
    m_playState = 2;
    m_segments->SetEditLock(2);
    return S_OK;
}

HRESULT CDSLibBatchPlayer::Pause()
{
    CAutoLock lock(m_commandLock);
    LONGLONG position = 0;
    // Without a position nothing is paused, and the S_FALSE returned still passes SUCCEEDED.
    if (FAILED(m_controls->GetCurrentPosition(&position)))
        return S_FALSE;
    LONGLONG listTime = 0;
    // The place is stored as list time, because the next Play starts from m_requested.
    if (SUCCEEDED(m_segments->ToListTime(m_segments->GetCurrentIndex(), position, &listTime)))
        m_requested = listTime;
    HRESULT hr = m_controls->Pause();
    if (SUCCEEDED(hr)) {
        m_playState = 1;
        m_segments->SetEditLock(1);
    }
    return hr;
}

void CDSLibBatchPlayer::StopWorker(CommandLock& lock)
{
    m_abort = true; // stays set until a command starts a worker again
    {
        CAutoLock switching(m_switchLock); // no switch is half done
        m_controls->Stop();
    }
    m_controls->SetFlag();
    if (std::this_thread::get_id() == m_workerId.load())
        return; // a callback of the worker: it ends once the callback returns
    // A callback running on the worker may be waiting for the command lock, so joining with it
    // held could deadlock. Other commands can slip in until it is taken again.
    lock.unlock();
    Join();
    lock.lock();
}

HRESULT CDSLibBatchPlayer::Stop()
{
    CommandLock lock(m_commandLock);
    if (!m_controls)
        return S_OK;
    StopWorker(lock);
    // With the requested time back at 0, Play after Stop begins at the start of the list, whereas
    // Play after Pause resumes.
    m_requested = 0;
    m_lastPosition = 0;
    m_playState = 0;
    m_segments->SetCurrentIndex(0);
    m_segments->SetEditLock(0);
    return S_OK;
}

HRESULT CDSLibBatchPlayer::SetPosition(LONGLONG listTime)
{
    int switched = -1;
    HRESULT hr;
    {
        CommandLock lock(m_commandLock);
        hr = MoveTo(listTime, lock, &switched);
    }
    NotifySwitch(switched);
    return hr;
}

HRESULT CDSLibBatchPlayer::MoveTo(LONGLONG listTime, CommandLock& lock, int* switched)
{
    OAFilterState state = 0;
    HRESULT hr = m_controls->GetState(&state);
    if (FAILED(hr))
        return hr;
    int index = -1;
    LONGLONG position = 0;
    // A time the list cannot place returns before m_requested or the graph is changed.
    if (FAILED(hr = m_segments->FindSegmentAt(listTime, &index, &position)))
        return hr;
    m_requested = listTime;
    if (index == m_segments->GetCurrentIndex()) {
        switch (state) {
        // StartCurrent runs the graph at the requested time and it is paused right after, so
        // seeking a stopped player leaves it paused there.
        case State_Stopped:
            if (FAILED(hr = StartCurrent(switched)))
                return hr;
            m_controls->Pause();
            m_playState = 1;
            return S_OK;
        case State_Paused:
            m_controls->Pause();
            return m_controls->SetCurrentPosition(position);
        case State_Running:
            return m_controls->SetCurrentPosition(position);
        default:
            break;
        }
    }
    CVRXWaitCursor wait;
    // A completion arriving during the switch would make the worker advance on its own, so it is
    // ended first. For a paused player none is started below; the next Play does that.
    if (state == State_Paused || state == State_Running)
        StopWorker(lock);
    bool fullScreenAgain = false;
    if (FAILED(hr = OpenSegment(index, &fullScreenAgain)))
        return hr;
    *switched = index;
    if (state == State_Stopped || state == State_Paused) {
        m_controls->Pause();
        m_playState = 1;
        return S_OK;
    }
    if (state != State_Running)
        return E_FAIL;
    if (FAILED(m_controls->Run())) {
        m_playState = 0;
        return S_OK;
    }
    m_playState = 2;
    m_abort = false;
    return Start() == 1 ? S_OK : E_FAIL;
}

HRESULT CDSLibBatchPlayer::GetPosition(LONGLONG* listTime)
{
    if (!listTime)
        return E_POINTER;
    // Paused and stopped players answer with the last value computed while playing, or 0 after a
    // Stop.
    if (m_playState != 2) {
        *listTime = m_lastPosition;
        return 1;
    }
    LONGLONG position = 0;
    if (FAILED(m_controls->GetCurrentPosition(&position)))
        return 1;
    LONGLONG converted = 0;
    // A failed conversion repeats the previous value and still gives S_OK.
    if (SUCCEEDED(m_segments->ToListTime(m_segments->GetCurrentIndex(), position, &converted)))
        m_lastPosition = converted;
    *listTime = m_lastPosition;
    return S_OK;
}

int CDSLibBatchPlayer::Run()
{
    // StopWorker compares this id so that the worker never joins itself. It is cleared at the end,
    // because a later thread may be given the same id.
    m_workerId = std::this_thread::get_id();
    m_workerResult = PlaySegments();
    m_workerId = std::thread::id();
    return m_workerResult;
}

int CDSLibBatchPlayer::PlaySegments()
{
    if (!m_player)
        return E_POINTER;
    int count = 0;
    if (FAILED(m_segments->GetSegmentCount(&count)) || count == 0)
        return 0;
    // The counter bounds failed waits, not segments: with 3 segments, three failures since the
    // last advance end the loop, because a successful advance sets it back to 0.
    for (int counter = 0; counter < count && !m_abort; ++counter) {
        std::this_thread::yield();
        m_stopFlag = false;
        while (!m_stopFlag && !m_abort) {
            LONG code = -1;
            HRESULT hr = m_controls->WaitForCompletion(&code, 2000);
            // E_ABORT is DirectShow's answer to a wait that timed out, so a paused or still
            // playing graph waits another 2000 ms, with m_abort checked in between.
            if (hr == E_ABORT)
                continue;
            if (FAILED(hr)) {
                m_stopFlag = true;
            } else if (code == EC_COMPLETE) {
                // The graph is stopped before the next file goes in. At the end of the list
                // Advance hands back OpenSegment's E_FAIL, which becomes the worker's result.
                m_controls->Stop();
                if (FAILED(hr = Advance()))
                    return hr;
                counter = 0;
            } else if (code == EC_USERABORT) {
                return -2;
            } else if (code == EC_ERRORABORT) {
                return -3;
            }
        }
    }
    m_controls->Stop();
    return 0;
}
