/*
 * Moves a filter's pins between the stopped, paused and running states and keeps the filter's
 * clock, name and graph links. Stop, Pause and Run walk the pins that GetPinCount and GetPin
 * supply and call the matching hook on the connected ones while holding m_lock. Pins are activated
 * on leaving Stopped and deactivated on returning to it. The graph fields have a mutex of their
 * own, so sending an event does not wait for a state change.
 */
#include "platform/dshow/BaseFilter.h"

#include "platform/com/TaskMemory.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/ListEnum.h"

#include <algorithm>

CBaseFilter::CBaseFilter(REFCLSID clsid, IUnknown* outer) : CUnknown(outer), m_clsid(clsid) {}

CBaseFilter::~CBaseFilter()
{
    SafeRelease(m_clock);
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && (iid == IID_IBaseFilter || iid == IID_IMediaFilter || iid == IID_IPersist))
        return GetInterface(static_cast<IBaseFilter*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = m_clsid;
    return S_OK;
}

HRESULT CBaseFilter::Stop()
{
    CAutoLock lock(m_lock);
    HRESULT result = S_OK;
    if (m_state != State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            HRESULT hr = pin->IsConnected() ? pin->Inactive() : S_OK;
            // A failing pin does not end the loop, so the remaining pins are still deactivated,
            // and the first failure is the one returned. Results of S_OK, E_FAIL and E_OUTOFMEMORY
            // give E_FAIL, with the state set to Stopped all the same.
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
    }
    m_state = State_Stopped;
    return result;
}

HRESULT CBaseFilter::Pause()
{
    CAutoLock lock(m_lock);
    // Coming from Running, the pins are already active, so only the state changes.
    if (m_state == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            HRESULT hr = pin->IsConnected() ? pin->Active() : S_OK;
            if (FAILED(hr))
                return hr;
        }
    }
    m_state = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start)
{
    CAutoLock lock(m_lock);
    if (m_state == State_Stopped) {
        // Goes through Pause so that pins get Active before Run. Pause takes m_lock again on this
        // thread, so the lock must be re-entrant.
        HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    m_start = start;
    // A filter that is already running only takes the new start time; its pins are not told.
    if (m_state == State_Paused) {
        for (int i = 0; i < GetPinCount(); ++i) {
            CBasePin* pin = GetPin(i);
            HRESULT hr = pin->IsConnected() ? pin->Run(start) : S_OK;
            if (FAILED(hr))
                return hr;
        }
    }
    m_state = State_Running;
    return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state)
{
    if (!state)
        return E_POINTER;
    *state = m_state.load();
    return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock)
{
    CAutoLock lock(m_lock);
    // Referenced before the old clock is released, so setting the same clock again cannot destroy
    // it.
    if (clock)
        clock->AddRef();
    SafeRelease(m_clock);
    m_clock = clock;
    return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock)
{
    if (!clock)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *clock = m_clock;
    if (m_clock)
        m_clock->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins)
{
    if (!pins)
        return E_POINTER;
    CAutoLock lock(m_lock);
    std::vector<ComPtr<IPin>> items;
    for (int i = 0; i < GetPinCount(); ++i)
        items.emplace_back(GetPin(i));
    *pins = new dshow::CEnumPins(IID_IEnumPins, std::move(items));
    return S_OK;
}

HRESULT CBaseFilter::FindPin(const WCHAR* id, IPin** pin)
{
    if (!id || !pin)
        return E_POINTER;
    CAutoLock lock(m_lock);
    for (int i = 0; i < GetPinCount(); ++i) {
        CBasePin* candidate = GetPin(i);
        // The name doubles as the identifier that CBasePin::QueryId hands out.
        if (candidate->Name() == id) {
            candidate->AddRef();
            *pin = candidate;
            return S_OK;
        }
    }
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info)
{
    if (!info)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_graphMutex);
    std::fill(std::begin(info->achName), std::end(info->achName), WCHAR(0));
    // Stopping at 127 characters leaves the last zero of the 128-element array as terminator.
    std::copy_n(m_name.begin(), std::min<std::size_t>(m_name.size(), 127), info->achName);
    info->pGraph = m_graph;
    if (m_graph)
        m_graph->AddRef();
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, const WCHAR* name)
{
    std::lock_guard<std::mutex> lock(m_graphMutex);
    m_graph = graph;
    m_sink = nullptr;
    if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&m_sink))))
        m_sink->Release(); // kept without a reference, as the graph pointer is
    m_name = name ? WideString(name) : WideString();
    return S_OK;
}

HRESULT CBaseFilter::QueryVendorInfo(WCHAR**)
{
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    IMediaEventSink* sink;
    {
        std::lock_guard<std::mutex> lock(m_graphMutex);
        // Copied under the mutex but called after it is released, so a sink that calls back into
        // QueryFilterInfo does not deadlock.
        sink = m_sink;
    }
    return sink ? sink->Notify(code, param1, param2) : S_FALSE;
}
