#include "platform/dshow/FilterGraph.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/ListEnum.h"
#include "platform/dshow/MediaTimeFormat.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/SystemClock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <set>

namespace dshow {
namespace {

struct Candidates {
    std::mutex mutex;
    std::vector<ConnectCandidate> list;
};

Candidates& candidates()
{
    static Candidates c;
    return c;
}

std::atomic<NotifyWindowPoster> g_poster{nullptr};

// Events queued beyond this drop the oldest ones.
constexpr std::size_t kMaxQueuedEvents = 256;
// Chains of inserted filters are at most this long.
constexpr int kMaxChain = 5;
// A run starts this far after the call, so every filter is running in time.
constexpr REFERENCE_TIME kStartDelay = 10 * kUnitsPerMillisecond;

bool IsCompletionEvent(LONG code)
{
    return code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
}

} // namespace

void SetConnectCandidates(std::vector<ConnectCandidate> list)
{
    std::lock_guard<std::mutex> lock(candidates().mutex);
    candidates().list = std::move(list);
}

std::vector<ConnectCandidate> GetConnectCandidates()
{
    std::lock_guard<std::mutex> lock(candidates().mutex);
    return candidates().list;
}

void SetNotifyWindowPoster(NotifyWindowPoster poster)
{
    g_poster = poster;
}

} // namespace dshow

using namespace dshow;

CFilterGraph::CFilterGraph(IUnknown* outer) : CUnknown(outer) {}

CFilterGraph::~CFilterGraph()
{
    StopLocked();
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
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

// ---- Filters -----------------------------------------------------------

bool CFilterGraph::Contains(IBaseFilter* filter) const
{
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.filter.Get() == filter; });
}

bool CFilterGraph::PinInGraph(IPin* pin) const
{
    ComPtr<IBaseFilter> owner = FilterOfPin(pin);
    return owner && Contains(owner.Get());
}

WideString CFilterGraph::UniqueName(const WCHAR* wanted, bool* renamed) const
{
    WideString base = wanted && *wanted ? WideString(wanted) : WideString(u"Filter");
    base = base.substr(0, 122);
    auto taken = [&](const WideString& n) {
        return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry& e) { return e.name == n; });
    };
    *renamed = taken(base);
    WideString name = base;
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
    if (Contains(filter))
        return VFW_E_DUPLICATE_NAME;
    bool renamed = false;
    WideString unique = UniqueName(name, &renamed);
    HRESULT hr = filter->JoinFilterGraph(this, unique.c_str());
    if (FAILED(hr))
        return hr;
    m_filters.push_back({ComPtr<IBaseFilter>(filter), unique});
    if (m_clockChosen)
        filter->SetSyncSource(m_clock.Get());
    return renamed ? VFW_S_DUPLICATE_NAME : S_OK;
}

void CFilterGraph::DisconnectAll(IBaseFilter* filter)
{
    for (auto& pin : PinsOf(filter)) {
        ComPtr<IPin> peer;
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
    ComPtr<IBaseFilter> keep = it->filter;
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
        if (e.name == name) {
            *filter = ComPtr<IBaseFilter>(e.filter).Detach();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// ---- Connections -------------------------------------------------------

// What every connection asks of its two pins; the caller holds the lock.
HRESULT CFilterGraph::CheckConnectable(IPin* out, IPin* in)
{
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (!PinInGraph(out) || !PinInGraph(in))
        return VFW_E_NOT_IN_GRAPH;
    if (DirectionOf(out) != PINDIR_OUTPUT || DirectionOf(in) != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    return S_OK;
}

HRESULT CFilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt)
{
    if (!out || !in)
        return E_POINTER;
    CAutoLock lock(m_lock);
    HRESULT hr = CheckConnectable(out, in);
    return FAILED(hr) ? hr : out->Connect(in, mt);
}

template <class Continue>
HRESULT CFilterGraph::TryCandidates(IPin* out, HRESULT failure, Continue next)
{
    for (const ConnectCandidate& candidate : GetConnectCandidates()) {
        ComPtr<IBaseFilter> filter;
        if (FAILED(CoCreateInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    filter.PutVoid())))
            continue;
        if (FAILED(AddFilter(filter.Get(), ToWideText(candidate.name).c_str())))
            continue;
        for (auto& input : PinsOf(filter.Get(), PINDIR_INPUT)) {
            if (IsPinConnected(input.Get()) || FAILED(out->Connect(input.Get(), nullptr)))
                continue;
            if (next(filter.Get()))
                return S_OK;
            input->Disconnect();
            out->Disconnect();
        }
        RemoveFilter(filter.Get());
    }
    return failure;
}

HRESULT CFilterGraph::ConnectVia(IPin* out, IPin* in, int left)
{
    if (SUCCEEDED(out->Connect(in, nullptr)))
        return S_OK;
    if (left == 0)
        return VFW_E_CANNOT_CONNECT;
    return TryCandidates(out, VFW_E_CANNOT_CONNECT, [&](IBaseFilter* inserted) {
        for (auto& next : PinsOf(inserted, PINDIR_OUTPUT))
            if (SUCCEEDED(ConnectVia(next.Get(), in, left - 1)))
                return true;
        return false;
    });
}

HRESULT CFilterGraph::Connect(IPin* out, IPin* in)
{
    if (!out || !in)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (HRESULT hr = CheckConnectable(out, in); FAILED(hr))
        return hr;
    if (IsPinConnected(out) || IsPinConnected(in))
        return VFW_E_ALREADY_CONNECTED;
    // Shortest chains first: each pass allows one more inserted filter.
    for (int left = 0; left <= kMaxChain; ++left)
        if (SUCCEEDED(ConnectVia(out, in, left)))
            return S_OK;
    return VFW_E_CANNOT_CONNECT;
}

HRESULT CFilterGraph::RenderVia(IPin* out, int left)
{
    if (left == 0)
        return VFW_E_CANNOT_RENDER;
    return TryCandidates(out, VFW_E_CANNOT_RENDER, [&](IBaseFilter* inserted) {
        auto outputs = PinsOf(inserted, PINDIR_OUTPUT);
        bool rendered = outputs.empty();
        for (auto& next : outputs)
            rendered = SUCCEEDED(RenderVia(next.Get(), left - 1)) || rendered;
        return rendered;
    });
}

HRESULT CFilterGraph::Render(IPin* out)
{
    if (!out)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (!PinInGraph(out))
        return VFW_E_NOT_IN_GRAPH;
    if (DirectionOf(out) != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    if (IsPinConnected(out))
        return VFW_E_ALREADY_CONNECTED;
    for (int left = 1; left <= kMaxChain; ++left)
        if (SUCCEEDED(RenderVia(out, left)))
            return S_OK;
    return VFW_E_CANNOT_RENDER;
}

HRESULT CFilterGraph::RenderEx(IPin* out, DWORD flags, DWORD* context)
{
    if (flags != 0 || context)
        return E_INVALIDARG;
    return Render(out);
}

HRESULT CFilterGraph::AddSourceFilter(const WCHAR* file, const WCHAR* name, IBaseFilter** filter)
{
    if (!file || !filter)
        return E_POINTER;
    *filter = nullptr;
    ComPtr<IBaseFilter> source;
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.PutVoid());
    if (FAILED(hr))
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    ComPtr<IFileSourceFilter> load;
    hr = source.As(IID_IFileSourceFilter, load);
    if (SUCCEEDED(hr))
        hr = load->Load(file, nullptr);
    if (SUCCEEDED(hr))
        hr = AddFilter(source.Get(), name ? name : file);
    if (FAILED(hr))
        return hr;
    *filter = source.Detach();
    return S_OK;
}

HRESULT CFilterGraph::RenderFile(const WCHAR* file, const WCHAR*)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = AddSourceFilter(file, nullptr, source.Put());
    if (FAILED(hr))
        return hr;
    int rendered = 0, outputs = 0;
    for (auto& pin : PinsOf(source.Get(), PINDIR_OUTPUT)) {
        ++outputs;
        rendered += SUCCEEDED(Render(pin.Get())) ? 1 : 0;
    }
    if (rendered == 0) {
        RemoveFilter(source.Get());
        return VFW_E_CANNOT_RENDER;
    }
    return rendered == outputs ? S_OK : VFW_S_PARTIAL_RENDER;
}

HRESULT CFilterGraph::RenderFile(const WCHAR* file)
{
    return RenderFile(file, nullptr);
}

HRESULT CFilterGraph::ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* mt)
{
    if (!pin)
        return E_POINTER;
    CAutoLock lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.Put())))
        return VFW_E_NOT_CONNECTED;
    ComPtr<IPin> out(pin), in(peer.Get());
    if (DirectionOf(pin) == PINDIR_INPUT)
        std::swap(out, in);
    CMediaType current;
    out->ConnectionMediaType(&current);
    out->Disconnect();
    in->Disconnect();
    HRESULT hr = out->Connect(in.Get(), mt ? mt : &current);
    if (FAILED(hr) && mt)
        out->Connect(in.Get(), &current);
    return hr;
}

HRESULT CFilterGraph::Reconnect(IPin* pin)
{
    return ReconnectEx(pin, nullptr);
}

HRESULT CFilterGraph::Disconnect(IPin* pin)
{
    if (!pin)
        return E_POINTER;
    CAutoLock lock(m_lock);
    return pin->Disconnect();
}

HRESULT CFilterGraph::SetLogFile(DWORD_PTR)
{
    return E_NOTIMPL;
}

HRESULT CFilterGraph::Abort()
{
    return S_OK;
}

HRESULT CFilterGraph::ShouldOperationContinue()
{
    return S_OK;
}

// ---- Clock and states ----------------------------------------------------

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

REFERENCE_TIME CFilterGraph::ClockNow() const
{
    REFERENCE_TIME now = 0;
    if (m_clock)
        m_clock->GetTime(&now);
    return now;
}

std::vector<ComPtr<IBaseFilter>> CFilterGraph::DownstreamFirst() const
{
    std::vector<ComPtr<IBaseFilter>> order;
    std::set<IBaseFilter*> seen;
    std::function<void(IBaseFilter*)> visit = [&](IBaseFilter* filter) {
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

HRESULT CFilterGraph::StopLocked()
{
    CAutoLock lock(m_lock);
    HRESULT result = S_OK;
    for (auto& filter : DownstreamFirst()) {
        HRESULT hr = filter->Stop();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    m_state = State_Stopped;
    m_pausedStreamTime = 0;
    m_freshStart = true;
    SetEventState(State_Stopped, true);
    return result;
}

HRESULT CFilterGraph::PauseLocked()
{
    CAutoLock lock(m_lock);
    if (m_state == State_Stopped) {
        HRESULT hr = EnsureClock();
        if (FAILED(hr))
            return hr;
    }
    if (m_state == State_Running)
        m_pausedStreamTime = ClockNow() - m_start;
    for (auto& filter : DownstreamFirst()) {
        HRESULT hr = filter->Pause();
        if (FAILED(hr)) {
            StopLocked();
            return hr;
        }
    }
    m_state = State_Paused;
    SetEventState(State_Paused, false);
    return S_OK;
}

HRESULT CFilterGraph::RunLocked(std::optional<REFERENCE_TIME> start)
{
    CAutoLock lock(m_lock);
    if (m_state == State_Running)
        return S_OK;
    if (m_state == State_Stopped) {
        HRESULT hr = PauseLocked();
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
        std::lock_guard<std::mutex> events(m_eventMutex);
        m_renderers = renderers;
        m_eventState = State_Running; // completion is reset by Stop and by seeking only
    }
    m_freshStart = false;
    m_state = State_Running;
    for (auto& filter : order) {
        HRESULT hr = filter->Run(m_start);
        if (FAILED(hr)) {
            StopLocked();
            return hr;
        }
    }
    m_eventChanged.notify_all();
    return S_OK;
}

HRESULT CFilterGraph::Run()
{
    return RunLocked(std::nullopt);
}

HRESULT CFilterGraph::Run(REFERENCE_TIME start)
{
    return RunLocked(start);
}

HRESULT CFilterGraph::Pause()
{
    HRESULT hr = PauseLocked();
    if (FAILED(hr))
        return hr;
    return WaitForStates(0) == VFW_S_STATE_INTERMEDIATE ? S_FALSE : S_OK;
}

HRESULT CFilterGraph::Stop()
{
    return StopLocked();
}

HRESULT CFilterGraph::WaitForStates(DWORD milliseconds)
{
    std::vector<ComPtr<IBaseFilter>> filters;
    {
        CAutoLock lock(m_lock);
        for (auto& e : m_filters)
            filters.push_back(e.filter);
    }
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
        if (hr == VFW_S_STATE_INTERMEDIATE)
            result = hr;
    }
    return result;
}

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
    HRESULT hr = GetState(static_cast<DWORD>(milliseconds), &s);
    *state = s;
    return hr;
}

HRESULT CFilterGraph::StopWhenReady()
{
    HRESULT hr = PauseLocked();
    if (SUCCEEDED(hr))
        WaitForStates(INFINITE);
    return FAILED(hr) ? hr : StopLocked();
}

HRESULT CFilterGraph::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_FilterGraph;
    return S_OK;
}

// ---- Events ----------------------------------------------------------------

HRESULT CFilterGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    NotifyWindowPoster poster = nullptr;
    OAHWND window = 0;
    LONG message = 0;
    LONG_PTR instance = 0;
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        if (code == EC_COMPLETE && m_defaultComplete && m_renderers > 0) {
            if (++m_completes < m_renderers)
                return S_OK;
            param1 = S_OK;
            param2 = 0;
        }
        QueueEvent({code, param1, param2});
        m_eventSignal.Set();
        if (IsCompletionEvent(code) && !m_completed) {
            m_completed = true;
            m_completionCode = code;
        }
        if (m_notifyWindow && !m_noNotify) {
            poster = g_poster.load();
            window = m_notifyWindow;
            message = m_notifyMessage;
            instance = m_notifyInstance;
        }
    }
    m_eventChanged.notify_all();
    if (poster)
        poster(window, message, 0, instance);
    return S_OK;
}

// A graph nobody reads the events of keeps the newest ones: beyond the bound
// the oldest event other than a completion goes.
void CFilterGraph::QueueEvent(const Event& event)
{
    m_events.push_back(event);
    if (m_events.size() <= kMaxQueuedEvents)
        return;
    auto victim = std::find_if(m_events.begin(), m_events.end(), [](const Event& e) { return !IsCompletionEvent(e.code); });
    if (victim == m_events.end())
        victim = m_events.begin();
    std::fprintf(stderr, "CFilterGraph: event queue full, event 0x%lx dropped\n", static_cast<long>(victim->code));
    m_events.erase(victim);
}

HRESULT CFilterGraph::GetEventHandle(OAEVENT* event)
{
    if (!event)
        return E_POINTER;
    *event = reinterpret_cast<OAEVENT>(&m_eventSignal);
    return S_OK;
}

HRESULT CFilterGraph::GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds)
{
    if (!code || !param1 || !param2)
        return E_POINTER;
    std::unique_lock<std::mutex> lock(m_eventMutex);
    auto queued = [this] { return !m_events.empty(); };
    if (milliseconds < 0)
        m_eventChanged.wait(lock, queued);
    else if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), queued))
        return E_ABORT;
    Event e = m_events.front();
    m_events.pop_front();
    if (m_events.empty())
        m_eventSignal.Reset();
    *code = e.code;
    *param1 = e.param1;
    *param2 = e.param2;
    return S_OK;
}

HRESULT CFilterGraph::WaitForCompletion(LONG milliseconds, LONG* code)
{
    if (!code)
        return E_POINTER;
    *code = 0;
    std::unique_lock<std::mutex> lock(m_eventMutex);
    if (m_eventState != State_Running)
        return VFW_E_WRONG_STATE;
    auto done = [this] { return m_completed || m_eventState == State_Stopped; };
    if (milliseconds < 0)
        m_eventChanged.wait(lock, done);
    else if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), done))
        return E_ABORT;
    if (!m_completed)
        return VFW_E_WRONG_STATE;
    *code = m_completionCode;
    return S_OK;
}

HRESULT CFilterGraph::CancelDefaultHandling(LONG code)
{
    return SetDefaultHandling(code, false);
}

HRESULT CFilterGraph::RestoreDefaultHandling(LONG code)
{
    return SetDefaultHandling(code, true);
}

// Only the end of the stream is digested by the graph (one EC_COMPLETE
// once every renderer has sent its own).
HRESULT CFilterGraph::SetDefaultHandling(LONG code, bool on)
{
    if (code != EC_COMPLETE)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_defaultComplete = on;
    return S_OK;
}

HRESULT CFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR)
{
    return S_OK;
}

HRESULT CFilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_notifyWindow = window;
    m_notifyMessage = message;
    m_notifyInstance = instanceData;
    return S_OK;
}

HRESULT CFilterGraph::SetNotifyFlags(LONG noNotify)
{
    if (noNotify != 0 && noNotify != 1)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_noNotify = noNotify;
    return S_OK;
}

HRESULT CFilterGraph::GetNotifyFlags(LONG* noNotify)
{
    if (!noNotify)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_eventMutex);
    *noNotify = m_noNotify;
    return S_OK;
}

// ---- Seeking -----------------------------------------------------------------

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
    FILTER_STATE was = m_state;
    if (was == State_Running)
        PauseLocked();
    HRESULT result = E_NOTIMPL;
    for (auto& seeking : seekers) {
        HRESULT hr = seeking->SetPositions(current, currentFlags, stop, stopFlags);
        if (FAILED(result))
            result = hr;
    }
    if ((currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
        m_pausedStreamTime = 0;
        m_freshStart = true;
        SetEventState(m_state, true);
    }
    if (was == State_Running)
        RunLocked(std::nullopt);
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

REFTIME Seconds(LONGLONG units)
{
    return static_cast<REFTIME>(units) / kUnitsPerSecond;
}

LONGLONG Units(REFTIME seconds)
{
    return static_cast<LONGLONG>(seconds * kUnitsPerSecond);
}

template <class Get>
HRESULT GetSeconds(REFTIME* out, Get get)
{
    if (!out)
        return E_POINTER;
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

HRESULT CFilterGraph::HasCapability(DWORD capability, LONG* can)
{
    if (!can)
        return E_POINTER;
    DWORD caps = 0;
    *can = SUCCEEDED(GetCapabilities(&caps)) && (caps & capability) ? -1 : 0;
    return S_OK;
}

// ---- IBasicAudio -----------------------------------------------------------------

template <class Call>
HRESULT CFilterGraph::FirstAudio(Call call)
{
    CAutoLock lock(m_lock);
    for (auto& e : m_filters) {
        ComPtr<IBasicAudio> audio;
        if (SUCCEEDED(e.filter.As(IID_IBasicAudio, audio)))
            return call(audio.Get());
    }
    return E_NOTIMPL;
}

HRESULT CFilterGraph::put_Volume(LONG volume)
{
    return FirstAudio([&](IBasicAudio* a) { return a->put_Volume(volume); });
}

HRESULT CFilterGraph::get_Volume(LONG* volume)
{
    return FirstAudio([&](IBasicAudio* a) { return a->get_Volume(volume); });
}

HRESULT CFilterGraph::put_Balance(LONG balance)
{
    return FirstAudio([&](IBasicAudio* a) { return a->put_Balance(balance); });
}

HRESULT CFilterGraph::get_Balance(LONG* balance)
{
    return FirstAudio([&](IBasicAudio* a) { return a->get_Balance(balance); });
}
