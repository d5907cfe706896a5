/*
 * Holds incoming samples on the streaming thread until the filter's state and the clock let them
 * through, then hands them to the derived class to render. The pin passes samples, end of stream
 * and flushes to the renderer, whose WaitUntilDue blocks on m_changed. Stop, Pause, Run and
 * flushes update the state under m_mutex and notify m_changed, so the blocked thread tests its
 * conditions again. Where both locks are needed, m_lock is taken before m_mutex; DoRenderSample
 * and NotifyEvent run without m_mutex.
 */
#include "platform/dshow/BaseRenderer.h"

#include <chrono>

CRendererInputPin::CRendererInputPin(CBaseRenderer* renderer, const WideString& name)
    : CBaseInputPin(renderer, name), m_renderer(renderer)
{
}

HRESULT CRendererInputPin::CheckMediaType(const CMediaType* mt)
{
    return m_renderer->CheckMediaType(mt);
}

HRESULT CRendererInputPin::Receive(IMediaSample* sample)
{
    // Anything but S_OK from the base, S_FALSE included, goes straight back to the sender and the
    // sample is not rendered.
    HRESULT hr = CBaseInputPin::Receive(sample);
    return hr == S_OK ? m_renderer->Receive(sample) : hr;
}

HRESULT CRendererInputPin::EndOfStream()
{
    return IsFlushing() ? S_FALSE : m_renderer->EndOfStream();
}

HRESULT CRendererInputPin::BeginFlush()
{
    // The base goes first so that IsFlushing already holds when the renderer wakes WaitUntilDue;
    // otherwise the woken thread could find no reason to leave and wait again.
    CBaseInputPin::BeginFlush();
    m_renderer->BeginFlush();
    return S_OK;
}

HRESULT CRendererInputPin::EndFlush()
{
    return CBaseInputPin::EndFlush();
}

// Reads renderer->m_pin, so m_pin must stay declared before m_seeking in CBaseRenderer.
CBaseRenderer::Seeking::Seeking(CBaseRenderer* renderer)
    : CSeekingPassThru(renderer->GetOwner(), renderer->m_pin.get()), m_renderer(renderer)
{
}

HRESULT CBaseRenderer::Seeking::GetCurrentPosition(LONGLONG* current)
{
    if (!current)
        return E_POINTER;
    *current = m_renderer->CurrentPosition();
    return S_OK;
}

CBaseRenderer::CBaseRenderer(REFCLSID clsid, IUnknown* outer)
    : CBaseFilter(clsid, outer), m_pin(std::make_unique<CRendererInputPin>(this, u"In")), m_seeking(this)
{
}

CBaseRenderer::~CBaseRenderer()
{
    SafeRelease(m_streamClock);
}

HRESULT CBaseRenderer::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

CBasePin* CBaseRenderer::GetPin(int index)
{
    return index == 0 ? m_pin.get() : nullptr;
}

HRESULT CBaseRenderer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_streamState = State_Stopped;
        m_holding = m_endOfStream = m_completeSent = false;
    }
    m_changed.notify_all();
    return CBaseFilter::Stop();
}

HRESULT CBaseRenderer::Pause()
{
    CAutoLock filterLock(m_lock);
    bool fromStopped = m_state == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Pausing out of running keeps the position; starting from stopped goes back to the
        // segment start.
        if (fromStopped)
            m_lastTime = 0;
        // The new reference is taken before the old one is dropped, so the count can't reach zero
        // in between when both are the same clock.
        if (m_clock)
            m_clock->AddRef();
        SafeRelease(m_streamClock);
        m_streamClock = m_clock;
        m_holding = false;
        m_streamState = State_Paused;
    }
    m_changed.notify_all();
    return S_OK;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME start)
{
    CAutoLock filterLock(m_lock);
    if (m_state == State_Stopped) {
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = CBaseFilter::Run(start);
    if (FAILED(hr))
        return hr;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_streamStart = start;
    m_streamState = State_Running;
    m_changed.notify_all();
    // The end may have come while paused, when EndOfStream just records it; it is reported here
    // instead.
    if (m_endOfStream)
        SendCompleteLocked(lock);
    return S_OK;
}

HRESULT CBaseRenderer::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(m_mutex);
    *state = m_streamState;
    if (m_streamState != State_Paused)
        return S_OK;
    auto ready = [this] { return m_holding || m_endOfStream || m_streamState != State_Paused; };
    if (milliseconds == INFINITE)
        m_changed.wait(lock, ready);
    else
        m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    return ready() ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

REFERENCE_TIME CBaseRenderer::CurrentPosition()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pin->SegmentStart() + m_lastTime;
}

bool CBaseRenderer::WaitUntilDue(std::unique_lock<std::mutex>& lock, IMediaSample* sample)
{
    REFERENCE_TIME start, end;
    bool timed = SUCCEEDED(sample->GetTime(&start, &end));
    for (;;) {
        if (m_pin->IsFlushing() || m_streamState == State_Stopped)
            return false;
        if (m_streamState == State_Paused) {
            m_holding = true;
            m_changed.notify_all();
            m_changed.wait(lock);
            continue;
        }
        REFERENCE_TIME now = 0;
        // Sample times count from m_streamStart. With a stream start of 20,000,000, a sample start
        // of 5,000,000 and a clock at 24,000,000, 1,000,000 units remain; divided by 10 that is
        // 100,000 microseconds. The loop then tests everything again, since a notify can end the
        // wait early.
        if (timed && m_streamClock && SUCCEEDED(m_streamClock->GetTime(&now)) && now < m_streamStart + start) {
            auto wait = std::chrono::microseconds((m_streamStart + start - now) / 10);
            m_changed.wait_for(lock, wait);
            continue;
        }
        if (timed)
            m_lastTime = end;
        return true;
    }
}

HRESULT CBaseRenderer::Receive(IMediaSample* sample)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_endOfStream)
            return VFW_E_SAMPLE_REJECTED_EOS;
        if (!WaitUntilDue(lock, sample))
            return m_pin->IsFlushing() ? S_FALSE : VFW_E_WRONG_STATE;
    }
    return DoRenderSample(sample);
}

HRESULT CBaseRenderer::EndOfStream()
{
    if (State() != State_Stopped)
        OnEndOfStream();
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_streamState == State_Stopped)
        return S_OK;
    m_endOfStream = true;
    m_changed.notify_all();
    if (m_streamState == State_Running)
        SendCompleteLocked(lock);
    return S_OK;
}

void CBaseRenderer::SendCompleteLocked(std::unique_lock<std::mutex>& lock)
{
    if (m_completeSent)
        return;
    // Set before unlocking, so a second caller arriving meanwhile returns at once. The mutex is
    // let go because a handler calling back into GetState on this thread would deadlock.
    m_completeSent = true;
    lock.unlock();
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
    lock.lock();
}

void CBaseRenderer::BeginFlush()
{
    OnBeginFlush();
    {
        // Taking the mutex after the pin's flag is up closes the gap between WaitUntilDue's test
        // and its wait, so the notify can't be missed.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holding = m_endOfStream = m_completeSent = false;
    }
    m_changed.notify_all();
}
