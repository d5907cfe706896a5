// The filter graph's connections: direct, intelligent (through the ordered
// candidate list), rendering, reconnecting and disconnecting.
#include "platform/dshow/FilterGraph.h"

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"

#include <mutex>

namespace dshow {
namespace {

// Joins pins of a stopped graph, given as a pair, a single output or a file name. A request is
// checked under m_lock, then tried in passes of growing depth. ConnectVia and RenderVia try the
// pins at hand first, then call TryCandidates, which inserts one candidate filter and hands it
// back to them with one less left to insert. A branch that fails is undone before the next is
// tried, so a later pass finds the output pin free. The candidate list has its own mutex, apart
// from m_lock.
struct Candidates {
    std::mutex mutex;
    std::vector<ConnectCandidate> list;
};

// Built on first use, so the list can be set even from another file's static initialiser.
Candidates& candidates()
{
    static Candidates c;
    return c;
}

} // namespace

void SetConnectCandidates(std::vector<ConnectCandidate> list)
{
    std::lock_guard<std::mutex> lock(candidates().mutex);
    candidates().list = std::move(list);
}

// Hands out a copy, so TryCandidates can create and connect filters without holding the list's
// mutex.
std::vector<ConnectCandidate> GetConnectCandidates()
{
    std::lock_guard<std::mutex> lock(candidates().mutex);
    return candidates().list;
}

} // namespace dshow

using namespace dshow;

namespace {

// Chains of inserted filters are at most this long.
constexpr int kMaxChain = 5;

} // namespace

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

// Inserts nothing: the two pins connect as they are or the call fails. Whether a pin is already
// connected is left to out->Connect to judge.
HRESULT CFilterGraph::ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt)
{
    if (!out || !in)
        return E_POINTER;
    CAutoLock lock(m_lock);
    HRESULT hr = CheckConnectable(out, in);
    return FAILED(hr) ? hr : out->Connect(in, mt);
}

// Tries the candidates in list order. One that can't be created, added or connected is passed
// over. After a connection, next decides whether the rest of the chain can be built from the new
// filter; only its true keeps the filter in the graph.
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
            // Each pin keeps its own side of a connection, so both ends are released. Otherwise
            // out would still count as connected when the next input or candidate is tried.
            input->Disconnect();
            out->Disconnect();
        }
        RemoveFilter(filter.Get());
    }
    return failure;
}

// left is how many filters may still be inserted. With left = 2 a chain out, A, B, in is reached
// by inserting A, calling again with 1, inserting B, and calling with 0, where B's output must
// connect to in directly.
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
    // Tested before the search, because TryCandidates disconnects out when a branch fails and
    // would break a connection that was there before.
    if (IsPinConnected(out) || IsPinConnected(in))
        return VFW_E_ALREADY_CONNECTED;
    // Shortest chains first: each pass allows one more inserted filter.
    for (int left = 0; left <= kMaxChain; ++left)
        if (SUCCEEDED(ConnectVia(out, in, left)))
            return S_OK;
    return VFW_E_CANNOT_CONNECT;
}

// A free input pin of a filter already in the graph, tried before any candidate.
HRESULT CFilterGraph::ConnectToGraphFilter(IPin* out)
{
    ComPtr<IBaseFilter> own = FilterOfPin(out);
    // The loop runs over a copy, so a change to m_filters during a connect can't invalidate it.
    std::vector<ComPtr<IBaseFilter>> filters;
    for (auto& e : m_filters)
        filters.push_back(e.filter);
    for (auto& filter : filters) {
        if (filter.Get() == own.Get())
            continue;
        for (auto& input : PinsOf(filter.Get(), PINDIR_INPUT))
            if (!IsPinConnected(input.Get()) && SUCCEEDED(out->Connect(input.Get(), nullptr)))
                return S_OK;
    }
    return VFW_E_CANNOT_RENDER;
}

// Needs a free input in the graph or a candidate that ends the stream. With left = 2 and no
// renderer present, a decoder goes in first, then a renderer with left = 1; having no outputs, the
// renderer counts as rendered.
HRESULT CFilterGraph::RenderVia(IPin* out, int left)
{
    if (SUCCEEDED(ConnectToGraphFilter(out)))
        return S_OK;
    if (left == 0)
        return VFW_E_CANNOT_RENDER;
    return TryCandidates(out, VFW_E_CANNOT_RENDER, [&](IBaseFilter* inserted) {
        auto outputs = PinsOf(inserted, PINDIR_OUTPUT);
        bool rendered = outputs.empty();
        // RenderVia stands left of the ||, so each output is tried even after one has succeeded.
        // One rendered output is enough to keep the inserted filter.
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
    for (int left = 0; left <= kMaxChain; ++left)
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

// On success the caller owns one reference to the filter, besides its place in the graph. On
// failure after the pointer check, *filter is null.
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
    // The file is loaded before the filter is added, so a file that can't be opened leaves the
    // graph unchanged.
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
    // Two outputs with one rendered give VFW_S_PARTIAL_RENDER. With none rendered, or no outputs
    // at all, the source is taken out again.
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

// Accepts either end of the connection and swaps the two if needed, since Connect has to be called
// on the output pin.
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
    // Read before disconnecting, while the pins still have a connection type to report. It serves
    // as the type when mt is null and as the fallback when mt is refused.
    CMediaType current;
    out->ConnectionMediaType(&current);
    out->Disconnect();
    in->Disconnect();
    HRESULT hr = out->Connect(in.Get(), mt ? mt : &current);
    // Goes back to the old type, yet hr still reports that the requested one failed.
    if (FAILED(hr) && mt)
        out->Connect(in.Get(), &current);
    return hr;
}

HRESULT CFilterGraph::Reconnect(IPin* pin)
{
    return ReconnectEx(pin, nullptr);
}

// Releases this pin's side only; the peer needs a call of its own.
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
