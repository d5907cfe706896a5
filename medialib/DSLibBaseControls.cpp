/*
 * Forwards playback, seeking and event calls to the filter graph's interfaces. Each call asks the
 * manager for its interface again, so nothing is cached here, and a missing manager or interface
 * gives E_POINTER. WithControl and WithSeeking serve the calls on the manager's ready pointers,
 * while GraphInterface queries the graph itself for the event sink and the media filter. Positions
 * and durations are in the time format last set on the graph, so callers must agree on it.
 */
#include "medialib/DSLibBaseControls.h"


CDSLibBaseControls::CDSLibBaseControls(IUnknown* outer, const char* name, CDSLibBaseManager* manager,
                                       void* ownerData)
    : CDSLibBaseObject(outer, name), m_manager(manager), m_ownerData(ownerData)
{
}

HRESULT CDSLibBaseControls::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IDSLibBaseControls)
        return GetInterface(static_cast<IDSLibBaseControls*>(this), out);
    return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
}

// The control pointer is borrowed from the manager for this one call and is not released here.
template <class Call>
HRESULT CDSLibBaseControls::WithControl(Call call)
{
    IMediaControl* control = m_manager ? m_manager->GetMediaControl() : nullptr;
    return control ? call(control) : E_POINTER;
}

template <class Call>
HRESULT CDSLibBaseControls::WithSeeking(Call call)
{
    IMediaSeeking* seeking = m_manager ? m_manager->GetSeeking() : nullptr;
    return seeking ? call(seeking) : E_POINTER;
}

// Unlike the manager's pointers, the result is a new reference, which the caller's ComPtr
// releases.
template <class T>
HRESULT CDSLibBaseControls::GraphInterface(REFIID iid, ComPtr<T>& out)
{
    IFilterGraph2* graph = m_manager ? m_manager->GetFilterGraph() : nullptr;
    if (!graph)
        return E_POINTER;
    return graph->QueryInterface(iid, reinterpret_cast<void**>(out.Put()));
}

HRESULT CDSLibBaseControls::Run()
{
    return WithControl([](IMediaControl* c) { return c->Run(); });
}

HRESULT CDSLibBaseControls::Stop()
{
    return WithControl([](IMediaControl* c) { return c->Stop(); });
}

HRESULT CDSLibBaseControls::StopWhenReady()
{
    return WithControl([](IMediaControl* c) { return c->StopWhenReady(); });
}

HRESULT CDSLibBaseControls::StopAndNotify(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    // The event is sent only after Stop succeeded, so a receiver is not told of a stop that was
    // refused.
    HRESULT hr = Stop();
    if (FAILED(hr))
        return hr;
    ComPtr<IMediaEventSink> sink;
    hr = GraphInterface(IID_IMediaEventSink, sink);
    return FAILED(hr) ? hr : sink->Notify(code, param1, param2);
}

HRESULT CDSLibBaseControls::Pause()
{
    return WithControl([](IMediaControl* c) { return c->Pause(); });
}

HRESULT CDSLibBaseControls::GetState(OAFilterState* state)
{
    // A timeout of 0 returns at once. During a state change the graph may answer with a success
    // code that means "not there yet", so S_OK should be told apart from other successes.
    return WithControl([&](IMediaControl* c) { return c->GetState(0, state); });
}

HRESULT CDSLibBaseControls::GetCurrentPosition(LONGLONG* position)
{
    return WithSeeking([&](IMediaSeeking* s) { return s->GetCurrentPosition(position); });
}

HRESULT CDSLibBaseControls::SetCurrentPosition(LONGLONG position)
{
    // The no-positioning flag leaves the stop position as it is. In the default format of 100 ns
    // units, ten seconds is 100000000.
    return WithSeeking([&](IMediaSeeking* s) {
        return s->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    });
}

HRESULT CDSLibBaseControls::SetStopPosition(LONGLONG stop)
{
    // The mirror case: playback stays where it is and only the stop position moves.
    return WithSeeking([&](IMediaSeeking* s) {
        return s->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning);
    });
}

HRESULT CDSLibBaseControls::SetPositions(LONGLONG position, LONGLONG stop)
{
    // Both ends go in one call, so the graph handles them as a single seek.
    return WithSeeking([&](IMediaSeeking* s) {
        return s->SetPositions(&position, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning);
    });
}

HRESULT CDSLibBaseControls::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData)
{
    // A window of 0 ends the messages, which an owner needs before destroying its window.
    IMediaEventEx* events = m_manager ? m_manager->GetMediaEventEx() : nullptr;
    return events ? events->SetNotifyWindow(window, message, instanceData) : E_POINTER;
}

HRESULT CDSLibBaseControls::WaitForCompletion(LONG* code, LONG milliseconds)
{
    IMediaEvent* events = m_manager ? m_manager->GetMediaEvent() : nullptr;
    // A graph without media control is turned away too, although only the event interface does the
    // waiting. A null manager makes events null, so the second test never dereferences it.
    if (!events || !m_manager->GetMediaControl())
        return E_POINTER;
    // The graph takes the timeout first, the reverse of this method's order; -1 waits without
    // limit.
    return events->WaitForCompletion(milliseconds, code);
}

HRESULT CDSLibBaseControls::SetRate(double rate)
{
    // The rate is a factor: 1.0 is normal speed and 2.0 is double.
    return WithSeeking([&](IMediaSeeking* s) { return s->SetRate(rate); });
}

HRESULT CDSLibBaseControls::GetRate(double* rate)
{
    return WithSeeking([&](IMediaSeeking* s) { return s->GetRate(rate); });
}

HRESULT CDSLibBaseControls::RemoveClock()
{
    ComPtr<IMediaFilter> filter;
    HRESULT hr = GraphInterface(IID_IMediaFilter, filter);
    // A null source leaves the graph without a clock, so renderers no longer wait for presentation
    // times.
    return FAILED(hr) ? hr : filter->SetSyncSource(nullptr);
}

HRESULT CDSLibBaseControls::SetTimeFormat(const GUID* format)
{
    // This changes the unit of later positions and durations, so values kept from before must be
    // converted.
    return WithSeeking([&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
}

HRESULT CDSLibBaseControls::GetTimeFormat(GUID* format)
{
    if (!format)
        return E_POINTER;
    return WithSeeking([&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
}

HRESULT CDSLibBaseControls::GetDuration(LONGLONG* duration)
{
    if (!duration)
        return E_POINTER;
    // The length comes in the current time format: with the default 100 ns units, 50000000 is five
    // seconds.
    return WithSeeking([&](IMediaSeeking* s) { return s->GetDuration(duration); });
}
