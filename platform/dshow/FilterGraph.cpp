/*
 * Keeps the graph's filters under unique names and passes audio calls to the first filter that
 * supports them. AddFilter picks a name, joins the filter to the graph and then stores it;
 * RemoveFilter stops it, breaks its connections and takes it out again. Both hold m_lock, as do
 * enumeration, the search by name and FirstWith. The destructor empties the list through
 * RemoveFilter, so filters leave by the same path.
 */
#include "platform/dshow/FilterGraph.h"

#include "platform/dshow/ListEnum.h"
#include "platform/dshow/PinList.h"

#include <algorithm>
#include <cstdio>

using namespace dshow;

CFilterGraph::CFilterGraph(IUnknown* outer) : CUnknown(outer) {}

CFilterGraph::~CFilterGraph()
{
    // Stops the whole graph first, so that no filter is still streaming while others are taken
    // away.
    ChangeToStopped();
    while (!m_filters.empty())
        RemoveFilter(m_filters.back().filter.Get());
}

HRESULT CFilterGraph::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CFilterGraph(outer), iid, out);
}

HRESULT CFilterGraph::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IFilterGraph || iid == IID_IGraphBuilder || iid == IID_IFilterGraph2)
        return GetInterface(static_cast<IFilterGraph2*>(this), out);
    if (iid == IID_IMediaControl)
        return GetInterface(static_cast<IMediaControl*>(this), out);
    if (iid == IID_IMediaEvent || iid == IID_IMediaEventEx)
        return GetInterface(static_cast<IMediaEventEx*>(this), out);
    if (iid == IID_IMediaEventSink)
        return GetInterface(static_cast<IMediaEventSink*>(this), out);
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(this), out);
    if (iid == IID_IMediaPosition)
        return GetInterface(static_cast<IMediaPosition*>(this), out);
    if (iid == IID_IMediaFilter || iid == IID_IPersist)
        return GetInterface(static_cast<IMediaFilter*>(this), out);
    if (iid == IID_IBasicAudio)
        return GetInterface(static_cast<IBasicAudio*>(this), out);
    // The answer depends on the filters present now, so the same query can fail before a video
    // renderer is added and succeed afterwards.
    if (iid == IID_IVideoWindow && AnyFilterHas(iid))
        return GetInterface(static_cast<IVideoWindow*>(this), out);
    if (iid == IID_IBasicVideo && AnyFilterHas(iid))
        return GetInterface(static_cast<IBasicVideo*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// ---- Filters -----------------------------------------------------------

bool CFilterGraph::Contains(IBaseFilter* filter) const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter.Get() == filter; });
}

bool CFilterGraph::PinInGraph(IPin* pin) const
{
    // A pin without an owning filter counts as outside the graph.
    ComPtr<IBaseFilter> owner = FilterOfPin(pin);
    return owner && Contains(owner.Get());
}

WideString CFilterGraph::UniqueName(const WCHAR* wanted, bool* renamed) const
{
    WideString base = wanted && *wanted ? WideString(wanted) : WideString(u"Filter");
    // 122 characters and a suffix such as " 0001" make 127, which leaves room for the terminator
    // in the 128-character name of FILTER_INFO.
    base = base.substr(0, 122);
    auto taken = [&](const WideString& n) {
        return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.name == n; });
    };
    *renamed = taken(base);
    WideString name = base;
    // If "Filter" is taken this tries "Filter 0001", then "Filter 0002". renamed reports a clash,
    // not a shortened name.
    for (int i = 1; taken(name); ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), " %04d", i);
        name = base + ToWideText(suffix);
    }
    return name;
}

HRESULT CFilterGraph::AddFilter(IBaseFilter* filter, const WCHAR* name)
{
    if (!filter)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The same object twice is an error, while another filter with a used name is added under a
    // new one.
    if (Contains(filter))
        return VFW_E_DUPLICATE_NAME;
    bool renamed = false;
    WideString unique = UniqueName(name, &renamed);
    // Joining comes before storing, so a filter that refuses leaves the list unchanged.
    HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(hr))
        return hr;
    m_filters.push_back({ComPtr<IBaseFilter>(filter), unique});
    // Once a clock has been chosen, filters added later get it too.
    if (m_clockChosen)
        filter->SetSyncSource(m_clock.Get());
    return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
}

void CFilterGraph::DisconnectAll(IBaseFilter* filter)
{
    for (auto& pin : PinsOf(filter)) {
        ComPtr<IPin> peer;
        // Disconnect frees just its own end, so both pins need the call. An unconnected pin fails
        // ConnectedTo and is passed over.
        if (SUCCEEDED(pin->ConnectedTo(peer.Put()))) {
            peer->Disconnect();
            pin->Disconnect();
        }
    }
}

HRESULT CFilterGraph::RemoveFilter(IBaseFilter* filter)
{
    if (!filter)
        return E_POINTER;
    CAutoLock lock(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter.Get() == filter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    // Holds the filter until the end: the list's reference, perhaps the last one, goes with the
    // erase.
    ComPtr<IBaseFilter> keep = it->filter;
    // DirectShow pins refuse to disconnect while their filter is active, so stopping comes first.
    keep->Stop();
    DisconnectAll(filter);
    keep->SetSyncSource(nullptr);
    keep->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(it);
    return S_OK;
}

HRESULT CFilterGraph::EnumFilters(IEnumFilters** filters)
{
    if (!filters)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // The enumerator gets a copy with its own references, so later changes to the graph do not
    // disturb it.
    std::vector<ComPtr<IBaseFilter>> items;
    for (auto& e : m_filters)
        items.push_back(e.filter);
    *filters = new CEnumFilters(IID_IEnumFilters, std::move(items));
    return S_OK;
}

HRESULT CFilterGraph::FindFilterByName(const WCHAR* name, IBaseFilter** filter)
{
    if (!name || !filter)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *filter = nullptr;
    for (auto& e : m_filters) {
        // The match is exact, including case. Detach hands the caller a reference to release.
        if (e.name == name) {
            *filter = ComPtr<IBaseFilter>(e.filter).Detach();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// ---- IBasicAudio -----------------------------------------------------------------

bool CFilterGraph::AnyFilterHas(REFIID iid)
{
    // The callback does nothing but succeed, so S_OK means that a filter has the interface and
    // E_NOTIMPL that none has.
    return FirstWith<IUnknown>(iid, [](IUnknown*) { return S_OK; }) == S_OK;
}

HRESULT CFilterGraph::put_Volume(LONG volume)
{
    // The first filter's result is returned even if it is a failure; later filters are not tried.
    return FirstWith<IBasicAudio>(IID_IBasicAudio, [&](IBasicAudio* a) { return a->put_Volume(volume); });
}

HRESULT CFilterGraph::get_Volume(LONG* volume)
{
    return FirstWith<IBasicAudio>(IID_IBasicAudio, [&](IBasicAudio* a) { return a->get_Volume(volume); });
}

HRESULT CFilterGraph::put_Balance(LONG balance)
{
    return FirstWith<IBasicAudio>(IID_IBasicAudio, [&](IBasicAudio* a) { return a->put_Balance(balance); });
}

HRESULT CFilterGraph::get_Balance(LONG* balance)
{
    return FirstWith<IBasicAudio>(IID_IBasicAudio, [&](IBasicAudio* a) { return a->get_Balance(balance); });
}
