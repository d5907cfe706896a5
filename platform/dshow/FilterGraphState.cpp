// The filter graph's clock and states: stopped, paused and running, each
// change made downstream first.
#include "platform/dshow/FilterGraph.h"

#include "platform/dshow/PinList.h"
#include "platform/dshow/SystemClock.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

using namespace dshow;

namespace {

// A run starts this far after the call, so every filter is running in time.
constexpr REFERENCE_TIME kStartDelay = 10 * kUnitsPerMillisecond;

} // namespace

// Chooses the graph's clock and moves its filters between stopped, paused and running. A run from
// stopped passes through paused, where a clock is picked if none was set, and a filter that fails
// to pause or run sends the whole graph back to stopped. These methods call each other with m_lock
// held, so it must be a lock that one thread can take repeatedly. m_start and m_pausedStreamTime
// carry the stream time across a pause, and m_eventState mirrors the state under m_eventMutex for
// the event methods. The default clock is the first filter offering IReferenceClock, or else the
// system clock.
HRESULT CFilterGraph::SetDefaultSyncSource()
{
    CAutoLock lock(m_lock);
    ComPtr<IReferenceClock> chosen;
    for (auto& e : m_filters)
        if (SUCCEEDED(e.filter.As(IID_IReferenceClock, chosen)))
            break;
    if (!chosen) {
        HRESULT hr = CSystemClock::Create(nullptr, IID_IReferenceClock, chosen.PutVoid());
        if (FAILED(hr))
            return hr;
    }
    return SetSyncSource(chosen.Get());
}

HRESULT CFilterGraph::SetSyncSource(IReferenceClock* clock)
{
    CAutoLock lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    m_clock = ComPtr<IReferenceClock>(clock);
    // Records that a choice was made even when clock is null; otherwise EnsureClock would replace
    // a deliberate "no clock" with the default.
    m_clockChosen = true;
    ApplyClock();
    return S_OK;
}

HRESULT CFilterGraph::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *clock = ComPtr<IReferenceClock>(m_clock).Detach();
    return m_clock ? S_OK : S_FALSE;
}

void CFilterGraph::ApplyClock()
{
    for (auto& e : m_filters)
        e.filter->SetSyncSource(m_clock.Get());
}

HRESULT CFilterGraph::EnsureClock()
{
    return m_clockChosen ? S_OK : SetDefaultSyncSource();
}

// Returns 0 without a clock, so the start time can still be computed.
REFERENCE_TIME CFilterGraph::ClockNow() const
{
    REFERENCE_TIME now = 0;
    if (m_clock)
        m_clock->GetTime(&now);
    return now;
}

// Adds a filter to the order only after those its outputs lead to: source, decoder, renderer comes
// out as renderer, decoder, source. Receivers have thus changed state before the filter that feeds
// them.
std::vector<ComPtr<IBaseFilter>> CFilterGraph::DownstreamFirst() const
{
    std::vector<ComPtr<IBaseFilter>> order;
    std::set<IBaseFilter*> seen;
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* filter) {
        // Marked before its outputs are followed, so a filter reached by two paths is listed once
        // and a loop ends.
        if (!seen.insert(filter).second)
            return;
        for (auto& pin : PinsOf(filter, PINDIR_OUTPUT)) {
            ComPtr<IPin> peer;
            if (SUCCEEDED(pin->ConnectedTo(peer.Put())))
                if (ComPtr<IBaseFilter> next = FilterOfPin(peer.Get()))
                    visit(next.Get());
        }
        order.emplace_back(filter);
    };
    for (auto& e : m_filters)
        visit(e.filter.Get());
    return order;
}

// Notifies the waiters after the mutex is released, so they can recheck their conditions at once.
void CFilterGraph::SetEventState(FILTER_STATE state, bool resetCompletion)
{
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_eventState = state;
        if (resetCompletion) {
            m_completes = 0;
            m_completed = false;
            m_completionCode = 0;
        }
    }
    m_eventChanged.notify_all();
}

HRESULT CFilterGraph::ChangeToStopped()
{
    CAutoLock lock(m_lock);
    HRESULT result = S_OK;
    for (auto& filter : DownstreamFirst()) {
        HRESULT hr = filter->Stop();
        // One failure doesn't keep the remaining filters from being stopped. The first error is
        // returned, and the graph counts as stopped either way.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    m_state = State_Stopped;
    m_pausedStreamTime = 0;
    m_freshStart = true;
    SetEventState(State_Stopped, true);
    return result;
}

HRESULT CFilterGraph::ChangeToPaused()
{
    CAutoLock lock(m_lock);
    if (m_state == State_Stopped) {
        HRESULT hr = EnsureClock();
        if (FAILED(hr))
            return hr;
    }
    // Taken before the filters are paused, and only from running: a second pause must not
    // overwrite the stored time.
    if (m_state == State_Running)
        m_pausedStreamTime = ClockNow() - m_start;
    for (auto& filter : DownstreamFirst()) {
        HRESULT hr = filter->Pause();
        if (FAILED(hr)) {
            ChangeToStopped();
            return hr;
        }
    }
    m_state = State_Paused;
    SetEventState(State_Paused, false);
    return S_OK;
}

HRESULT CFilterGraph::ChangeToRunning(std::optional<REFERENCE_TIME> start)
{
    CAutoLock lock(m_lock);
    if (m_state == State_Running)
        return S_OK;
    if (m_state == State_Stopped) {
        HRESULT hr = ChangeToPaused();
        if (FAILED(hr))
            return hr;
    }
    if (start)
        m_start = *start;
    else
        m_start = ClockNow() - m_pausedStreamTime + (m_freshStart ? kStartDelay : 0);
    auto order = DownstreamFirst();
    // Counted before the event lock: filters take their own locks.
    int renderers = static_cast<int>(std::count_if(order.begin(), order.end(), [](const ComPtr<IBaseFilter>& f) {
        auto inputs = PinsOf(f.Get(), PINDIR_INPUT);
        return PinsOf(f.Get(), PINDIR_OUTPUT).empty() &&
               std::any_of(inputs.begin(), inputs.end(), [](const ComPtr<IPin>& p) { return IsPinConnected(p.Get()); });
    }));
    {
        // Set before any filter runs, since a renderer may send EC_COMPLETE at once and Notify
        // compares against this count.
        std::lock_guard<std::mutex> events(m_eventMutex);
        m_renderers = renderers;
        m_eventState = State_Running; // completion is reset by Stop and by seeking only
    }
    m_freshStart = false;
    m_state = State_Running;
    for (auto& filter : order) {
        HRESULT hr = filter->Run(m_start);
        if (FAILED(hr)) {
            ChangeToStopped();
            return hr;
        }
    }
    m_eventChanged.notify_all();
    return S_OK;
}

HRESULT CFilterGraph::Run()
{
    return ChangeToRunning(std::nullopt);
}

// The given start is used as it is, without the start delay. It has no effect if the graph is
// already running.
HRESULT CFilterGraph::Run(REFERENCE_TIME start)
{
    return ChangeToRunning(start);
}

HRESULT CFilterGraph::Pause()
{
    HRESULT hr = ChangeToPaused();
    if (FAILED(hr))
        return hr;
    // Filters may still be on their way to paused; a poll with no waiting turns that into S_FALSE.
    return WaitForStates(0) == VFW_S_STATE_INTERMEDIATE ? S_FALSE : S_OK;
}

HRESULT CFilterGraph::Stop()
{
    return ChangeToStopped();
}

HRESULT CFilterGraph::WaitForStates(DWORD milliseconds)
{
    // The list is copied under the lock and the waiting done without it, so another thread can
    // stop the graph meanwhile.
    std::vector<ComPtr<IBaseFilter>> filters;
    {
        CAutoLock lock(m_lock);
        for (auto& e : m_filters)
            filters.push_back(e.filter);
    }
    // One deadline serves all filters: of 1000 ms, if the first takes 300, the second gets at most
    // 700. Past the deadline the rest are only polled with 0.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    HRESULT result = S_OK;
    for (auto& filter : filters) {
        DWORD left = 0;
        if (milliseconds == INFINITE)
            left = INFINITE;
        else if (auto now = std::chrono::steady_clock::now(); now < deadline)
            left = static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
        FILTER_STATE state;
        HRESULT hr = filter->GetState(left, &state);
        if (FAILED(hr))
            return hr;
        // Remembered rather than returned, so that a later filter's failure is still found.
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = hr;
    }
    return result;
}

// Reports the graph's own state as of the call, even if the filters are still changing or the wait
// fails.
HRESULT CFilterGraph::GetState(DWORD milliseconds, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    {
        CAutoLock lock(m_lock);
        *state = m_state;
    }
    return WaitForStates(milliseconds);
}

HRESULT CFilterGraph::GetState(LONG milliseconds, OAFilterState* state)
{
    if (!state)
        return E_POINTER;
    FILTER_STATE s;
    // A time of -1 becomes 0xFFFFFFFF in the cast, which is INFINITE.
    HRESULT hr = GetState(static_cast<DWORD>(milliseconds), &s);
    *state = s;
    return hr;
}

// Pausing lets the filters cue data at the current position, and stopping waits until they have.
// The result of the wait doesn't matter: the graph is stopped in any case.
HRESULT CFilterGraph::StopWhenReady()
{
    HRESULT hr = ChangeToPaused();
    if (SUCCEEDED(hr))
        WaitForStates(INFINITE);
    return FAILED(hr) ? hr : ChangeToStopped();
}

HRESULT CFilterGraph::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_FilterGraph;
    return S_OK;
}
