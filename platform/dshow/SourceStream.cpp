/*
 * Runs a source pin's streaming thread and its seeking. Active starts the thread, which announces
 * a segment and then loops: get a buffer, have FillBuffer fill it, deliver it. SetPositions stores
 * the wanted range in m_start and m_stop under m_seekMutex; StartThread turns it into
 * m_streamStart and m_streamStop, which stay fixed for that run. A seek during streaming therefore
 * stops the thread, flushes downstream and starts a new run. m_stopping tells the thread to leave
 * without sending end of stream.
 */
#include "platform/dshow/SourceStream.h"

#include "platform/dshow/MediaTimeFormat.h"

#include <algorithm>

CSourceStream::CSourceStream(CBaseFilter* filter, const WideString& name) : CBaseOutputPin(filter, name) {}

CSourceStream::~CSourceStream()
{
    // Destroying a std::thread that is still joinable would terminate the process.
    StopThread();
}

HRESULT CSourceStream::PinQueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), out);
    return CBaseOutputPin::PinQueryInterface(iid, out);
}

HRESULT CSourceStream::Active()
{
    HRESULT hr = CBaseOutputPin::Active();
    if (SUCCEEDED(hr))
        StartThread();
    return hr;
}

HRESULT CSourceStream::Inactive()
{
    // Set before the base call, so that a thread woken by it sees the flag; joining before that
    // call could wait forever on a thread blocked for a buffer.
    m_stopping = true;
    HRESULT hr = CBaseOutputPin::Inactive(); // wakes a thread waiting for a buffer
    StopThread();
    return hr;
}

// No joinable thread may exist here, since assigning over one terminates the process.
void CSourceStream::StartThread()
{
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        // Duration() runs under m_seekMutex, so an override must not call a method that takes it,
        // such as GetCurrentPosition. It must not be negative either, as std::clamp needs ordered
        // bounds.
        REFERENCE_TIME duration = Duration();
        // Positions past the end are cut here, not in SetPositions: with a duration of 100, a
        // stored range of 150 to 200 runs as 100 to 100.
        m_streamStart = std::clamp<REFERENCE_TIME>(m_start, 0, duration);
        m_streamStop = m_stop < 0 ? duration : std::min(m_stop, duration);
    }
    // Called before the thread exists, so the override can reset its state without racing
    // FillBuffer.
    OnRestart(m_streamStart);
    m_stopping = false;
    m_thread = std::thread([this] { ThreadProc(); });
}

void CSourceStream::StopThread()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CSourceStream::ThreadProc()
{
    double rate;
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        // Read once per run, so a SetRate during streaming takes effect at the next start.
        rate = m_rateValue;
    }
    DeliverNewSegment(m_streamStart, m_streamStop, rate);
    while (!m_stopping) {
        IMediaSample* sample = nullptr;
        if (FAILED(GetDeliveryBuffer(&sample)))
            return; // decommitted: the filter stops
        HRESULT filled = FillBuffer(sample);
        // A sample that was not filled with S_OK is not sent; S_FALSE stands in, so both cases
        // leave the loop below.
        HRESULT delivered = filled == S_OK ? Deliver(sample) : S_FALSE;
        sample->Release();
        if (delivered == S_OK)
            continue;
        // A stop or seek in progress ends silently. Otherwise end of stream is sent, also after a
        // FillBuffer failure, so that downstream does not wait for more data.
        if (m_stopping || delivered == VFW_E_WRONG_STATE)
            return;
        // A failure downstream was reported by the filter that met it.
        if (FAILED(filled))
            m_filter->NotifyEvent(EC_ERRORABORT, filled, 0);
        DeliverEndOfStream();
        return;
    }
}

HRESULT CSourceStream::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentMode && !current) || (stopMode && !stop))
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(m_seekMutex);
        // The start is worked out before the stop because an incremental stop counts from it:
        // start 20 with an incremental stop of 30 gives 20 to 50.
        REFERENCE_TIME newStart = m_start, newStop = m_stop < 0 ? Duration() : m_stop;
        if (currentMode == AM_SEEKING_AbsolutePositioning)
            newStart = *current;
        else if (currentMode == AM_SEEKING_RelativePositioning)
            newStart += *current;
        if (stopMode == AM_SEEKING_AbsolutePositioning)
            newStop = *stop;
        else if (stopMode == AM_SEEKING_RelativePositioning)
            newStop += *stop;
        else if (stopMode == AM_SEEKING_IncrementalPositioning)
            newStop = newStart + *stop;
        // Nothing has been stored yet, so a refused range leaves the old one in force.
        if (newStart < 0 || newStop < newStart)
            return E_INVALIDARG;
        m_start = newStart;
        m_stop = newStop;
    }
    if (currentMode == AM_SEEKING_NoPositioning && stopMode == AM_SEEKING_NoPositioning)
        return S_OK;
    // m_seekMutex is already released here; StartThread locks it again, and it is not recursive.
    CAutoLock lock(m_filter->FilterLock());
    // A thread that ended by itself is still joinable until joined, so seeking after end of stream
    // restarts the stream.
    if (!m_thread.joinable())
        return S_OK; // taken up by the next start
    // Must precede the flush: a delivery that the flush breaks off would otherwise make the thread
    // send end of stream.
    m_stopping = true;
    DeliverBeginFlush(); // frees what downstream holds, so the thread ends
    StopThread();
    DeliverEndFlush();
    StartThread();
    return S_OK;
}

HRESULT CSourceStream::GetCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    *caps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
            AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos;
    return S_OK;
}

HRESULT CSourceStream::CheckCapabilities(DWORD* caps)
{
    if (!caps)
        return E_POINTER;
    DWORD have;
    GetCapabilities(&have);
    DWORD asked = *caps;
    *caps &= have;
    // S_OK when all that was asked is there, S_FALSE when part is, E_FAIL when none is. Asking for
    // absolute seeking and backward playback leaves the first in *caps and returns S_FALSE; asking
    // for 0 gives S_OK.
    return *caps == asked ? S_OK : (*caps ? S_FALSE : E_FAIL);
}

HRESULT CSourceStream::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    *duration = Duration();
    return S_OK;
}

HRESULT CSourceStream::GetStopPosition(LONGLONG* stop)
{
    if (!stop)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_seekMutex);
    *stop = m_stop < 0 ? Duration() : m_stop;
    return S_OK;
}

// Reports the start last set, not how far the thread has got.
HRESULT CSourceStream::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_seekMutex);
    *current = m_start;
    return S_OK;
}

HRESULT CSourceStream::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    if (current)
        GetCurrentPosition(current);
    if (stop)
        GetStopPosition(stop);
    return S_OK;
}

HRESULT CSourceStream::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    if (earliest)
        *earliest = 0;
    if (latest)
        *latest = Duration();
    return S_OK;
}

HRESULT CSourceStream::SetRate(double rate)
{
    if (rate <= 0)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_seekMutex);
    m_rateValue = rate;
    return S_OK;
}

HRESULT CSourceStream::GetRate(double* rate)
{
    if (!rate)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_seekMutex);
    *rate = m_rateValue;
    return S_OK;
}

HRESULT CSourceStream::GetPreroll(LONGLONG* preroll)
{
    if (!preroll)
        return E_POINTER;
    *preroll = 0;
    return S_OK;
}
