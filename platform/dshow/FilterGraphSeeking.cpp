// The filter graph's seeking: IMediaSeeking passed to the renderers, and
// IMediaPosition over it.
#include "platform/dshow/FilterGraph.h"

#include "platform/dshow/PinList.h"

#include <algorithm>

using namespace dshow;

// Seeks and queries position through the filters that have no output pins and offer IMediaSeeking,
// gathered afresh for each call. Most queries go through FirstSeeker, which takes the first that
// succeeds, while SetPositions goes to them all and GetDuration combines their answers. A position
// change also touches the state kept for running and for events, so that the next run starts at
// stream time zero. The IMediaPosition methods convert between seconds and units and then call the
// IMediaSeeking ones.
std::vector<ComPtr<IMediaSeeking>> CFilterGraph::Seekers() const
{
    std::vector<ComPtr<IMediaSeeking>> seekers;
    for (auto& e : m_filters) {
        ComPtr<IMediaSeeking> seeking;
        if (PinsOf(e.filter.Get(), PINDIR_OUTPUT).empty() && SUCCEEDED(e.filter.As(IID_IMediaSeeking, seeking)))
            seekers.push_back(seeking);
    }
    return seekers;
}

// If none succeeds, the last failure is returned; with no seekers at all it is E_NOTIMPL.
template <class Call>
HRESULT CFilterGraph::FirstSeeker(Call call)
{
    CAutoLock lock(m_lock);
    HRESULT hr = E_NOTIMPL;
    for (auto& seeking : Seekers())
        if (SUCCEEDED(hr = call(seeking.Get())))
            return hr;
    return hr;
}

HRESULT CFilterGraph::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags)
{
    CAutoLock lock(m_lock);
    auto seekers = Seekers();
    if (seekers.empty())
        return E_NOTIMPL;
    // A running graph is paused for the change and run again afterwards. The pause must come
    // first, because it stores the stream time reached, which the block below then overwrites.
    FILTER_STATE was = m_state;
    if (was == State_Running)
        ChangeToPaused();
    HRESULT result = E_NOTIMPL;
    for (auto& seeking : seekers) {
        HRESULT hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
        // Keeps the first success; if there is none, the last failure.
        if (FAILED(result))
            result = hr;
    }
    // Only a move of the current position restarts stream time and clears the completion, so
    // renderers are counted anew and WaitForCompletion waits for the new end. A change of the stop
    // position alone resumes where the graph was.
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
        m_pausedStreamTime = 0;
        m_freshStart = true;
        SetEventState(m_state, true);
    }
    if (was == State_Running)
        ChangeToRunning(std::nullopt);
    return result;
}

HRESULT CFilterGraph::GetCapabilities(DWORD* caps)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->GetCapabilities(caps); });
}

HRESULT CFilterGraph::CheckCapabilities(DWORD* caps)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->CheckCapabilities(caps); });
}

// Streams may differ in length and the longest counts: 60 and 62 seconds give 62. One answer is
// enough for success.
HRESULT CFilterGraph::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    CAutoLock lock(m_lock);
    HRESULT result = E_NOTIMPL;
    *duration = 0;
    for (auto& seeking : Seekers()) {
        LONGLONG d;
        if (SUCCEEDED(seeking->GetDuration(&d))) {
            *duration = std::max(*duration, d);
            result = S_OK;
        }
    }
    return result;
}

HRESULT CFilterGraph::GetStopPosition(LONGLONG* stop)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}

HRESULT CFilterGraph::GetCurrentPosition(LONGLONG* current)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
}

// Either pointer may be null to skip that value. The stop position is not asked for once the
// current one has failed.
HRESULT CFilterGraph::GetPositions(LONGLONG* current, LONGLONG* stop)
{
    HRESULT hr = S_OK;
    if (current)
        hr = GetCurrentPosition(current);
    if (stop && SUCCEEDED(hr))
        hr = GetStopPosition(stop);
    return hr;
}

HRESULT CFilterGraph::GetAvailable(LONGLONG* earliest, LONGLONG* latest)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}

HRESULT CFilterGraph::SetRate(double rate)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->SetRate(rate); });
}

HRESULT CFilterGraph::GetRate(double* rate)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->GetRate(rate); });
}

HRESULT CFilterGraph::GetPreroll(LONGLONG* preroll)
{
    return FirstSeeker([&](IMediaSeeking* s) { return s->GetPreroll(preroll); });
}

// ---- IMediaPosition over IMediaSeeking ------------------------------------------

namespace {

// The cast comes before the division so that fractions survive: 15,000,000 units of 100 ns give
// 1.5, not 1.
REFTIME Seconds(LONGLONG units)
{
    return static_cast<REFTIME>(units) / kUnitsPerSecond;
}

// The cast drops any part of a unit, rounding toward zero.
LONGLONG Units(REFTIME seconds)
{
    return static_cast<LONGLONG>(seconds * kUnitsPerSecond);
}

template <class Get>
HRESULT GetSeconds(REFTIME* out, Get get)
{
    if (!out)
        return E_POINTER;
    // Starts at 0, so a getter that fails without writing yields 0 seconds together with its
    // error.
    LONGLONG units = 0;
    HRESULT hr = get(&units);
    *out = Seconds(units);
    return hr;
}

} // namespace

HRESULT CFilterGraph::get_Duration(REFTIME* length)
{
    return GetSeconds(length, [this](LONGLONG* u) { return GetDuration(u); });
}

HRESULT CFilterGraph::put_CurrentPosition(REFTIME time)
{
    LONGLONG units = Units(time);
    // The null stop goes with AM_SEEKING_NoPositioning, which leaves the stop position as it is.
    return SetPositions(&units, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

HRESULT CFilterGraph::get_CurrentPosition(REFTIME* time)
{
    return GetSeconds(time, [this](LONGLONG* u) { return GetCurrentPosition(u); });
}

HRESULT CFilterGraph::get_StopTime(REFTIME* time)
{
    return GetSeconds(time, [this](LONGLONG* u) { return GetStopPosition(u); });
}

HRESULT CFilterGraph::put_StopTime(REFTIME time)
{
    LONGLONG units = Units(time);
    // With no positioning for the current position, SetPositions keeps the stream time and any
    // recorded completion.
    return SetPositions(nullptr, AM_SEEKING_NoPositioning, &units, AM_SEEKING_AbsolutePositioning);
}

HRESULT CFilterGraph::get_PrerollTime(REFTIME* time)
{
    return GetSeconds(time, [this](LONGLONG* u) { return GetPreroll(u); });
}

HRESULT CFilterGraph::put_PrerollTime(REFTIME)
{
    return E_NOTIMPL;
}

HRESULT CFilterGraph::put_Rate(double rate)
{
    return SetRate(rate);
}

HRESULT CFilterGraph::get_Rate(double* rate)
{
    return GetRate(rate);
}

HRESULT CFilterGraph::CanSeekForward(LONG* can)
{
    return HasCapability(AM_SEEKING_CanSeekForwards, can);
}

HRESULT CFilterGraph::CanSeekBackward(LONG* can)
{
    return HasCapability(AM_SEEKING_CanSeekBackwards, can);
}

// Answers in automation booleans, -1 for true and 0 for false. If the capabilities can't be read
// the answer is 0, still with S_OK.
HRESULT CFilterGraph::HasCapability(DWORD capability, LONG* can)
{
    if (!can)
        return E_POINTER;
    DWORD caps = 0;
    *can = SUCCEEDED(GetCapabilities(&caps)) && (caps & capability) ? -1 : 0;
    return S_OK;
}
