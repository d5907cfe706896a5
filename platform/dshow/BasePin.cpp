/*
 * Connects pins, agrees on a media type and allocator, and passes samples and stream events from
 * output to input pins. Connect on the output side tries candidate types through
 * AttemptConnection, which calls the peer's ReceiveConnection and then CompleteConnect, where an
 * output pin settles the allocator. A failed step is undone with BreakConnect, followed by
 * ClearConnection once the peer has been stored. Connecting and disconnecting need a stopped
 * filter and run under the filter's lock, while the delivery calls take no lock. Activation later
 * commits the agreed allocator, and deactivation decommits it.
 */
#include "platform/dshow/BasePin.h"

#include "platform/com/ComPtr.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/ListEnum.h"
#include "platform/dshow/MemAllocator.h"

#include <algorithm>
#include <cstring>
#include <limits>

CBasePin::CBasePin(CBaseFilter* filter, const WideString& name, PIN_DIRECTION dir)
    : m_filter(filter), m_segmentStop(std::numeric_limits<REFERENCE_TIME>::max()), m_name(name), m_dir(dir)
{
}

CBasePin::~CBasePin()
{
    SafeRelease(m_connected);
}

HRESULT CBasePin::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPin)
        return GetInterface(static_cast<IPin*>(this), out);
    return PinQueryInterface(iid, out);
}

HRESULT CBasePin::PinQueryInterface(REFIID, void** out)
{
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CBasePin::AddRef()
{
    // Counts on the filter's owner, so holding a pin keeps the whole filter alive and a pin has no
    // lifetime of its own.
    return m_filter->GetOwner()->AddRef();
}

ULONG CBasePin::Release()
{
    return m_filter->GetOwner()->Release();
}

HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::SetMediaType(const CMediaType* mt)
{
    m_mt = *mt;
    return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin* pin)
{
    PIN_DIRECTION dir;
    HRESULT hr = pin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect()
{
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*)
{
    return S_OK;
}

// Drops the reference on the peer. Two connected pins of this class keep each other's filters
// alive, so both sides must be cleared before either filter can go away.
void CBasePin::ClearConnection()
{
    SafeRelease(m_connected);
    m_mt.Clear();
}

HRESULT CBasePin::CanConnect() const
{
    if (m_connected)
        return VFW_E_ALREADY_CONNECTED;
    return m_filter->IsStopped() ? S_OK : VFW_E_NOT_STOPPED;
}

HRESULT CBasePin::Connect(IPin* receive, const AM_MEDIA_TYPE* mt)
{
    if (!receive)
        return E_POINTER;
    CAutoLock lock(m_filter->FilterLock());
    HRESULT hr = CanConnect();
    // The qualified call checks only the direction. The virtual CheckConnect, which may acquire
    // interfaces, runs later for each attempt.
    if (SUCCEEDED(hr))
        hr = CBasePin::CheckConnect(receive);
    return FAILED(hr) ? hr : AgreeMediaType(receive, mt);
}

HRESULT CBasePin::AgreeMediaType(IPin* receive, const AM_MEDIA_TYPE* mt)
{
    // A type with all three GUIDs set is tried alone and its own error is returned. Anything less,
    // null included, only narrows the enumerated types, and if none of them connects the result is
    // VFW_E_NO_ACCEPTABLE_TYPES.
    bool complete = mt && mt->majortype != GUID_NULL && mt->subtype != GUID_NULL && mt->formattype != GUID_NULL;
    if (complete)
        return AttemptConnection(receive, CMediaType(*mt));
    // The receiving pin's types first, then our own.
    if (TryTypesOf(receive, receive, mt) == S_OK)
        return S_OK;
    if (TryTypesOf(this, receive, mt) == S_OK)
        return S_OK;
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT CBasePin::TryTypesOf(IPin* owner, IPin* receive, const AM_MEDIA_TYPE* partial)
{
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(owner->EnumMediaTypes(types.Put())))
        return S_FALSE;
    AM_MEDIA_TYPE* offered = nullptr;
    while (types->Next(1, &offered, nullptr) == S_OK) {
        // The attempt works on candidate alone, so the enumerated type can be freed first and no
        // path through the loop has to remember it.
        CMediaType candidate(*offered);
        DeleteMediaType(offered);
        if (candidate.MatchesPartial(partial) && AttemptConnection(receive, candidate) == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

HRESULT CBasePin::AttemptConnection(IPin* receive, const CMediaType& mt)
{
    HRESULT hr = CheckConnect(receive);
    // Anything but S_OK is a refusal, so a CheckMediaType that answers S_FALSE does not connect.
    if (SUCCEEDED(hr) && CheckMediaType(&mt) != S_OK)
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    if (FAILED(hr)) {
        // CheckConnect may already have acquired something, such as an output pin's m_input. No
        // peer is stored yet, so ClearConnection is not needed.
        BreakConnect();
        return hr;
    }
    receive->AddRef();
    // Stored before the type is set and the peer called, so GetConnected works inside
    // SetMediaType, ReceiveConnection and CompleteConnect. The failure path below takes it back.
    m_connected = receive;
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr))
        hr = receive->ReceiveConnection(this, &mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receive);
        if (SUCCEEDED(hr))
            return S_OK;
        // The peer has accepted by now and would stay connected to this pin. When
        // ReceiveConnection itself fails, the peer undoes its own side, so this call is made only
        // here.
        receive->Disconnect();
    }
    // Runs before ClearConnection so that an override can still reach the peer and the current
    // type.
    BreakConnect();
    ClearConnection();
    return hr;
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt)
{
    if (!connector || !mt)
        return E_POINTER;
    // This is the receiving filter's lock; the connecting thread already holds that of its own
    // filter.
    CAutoLock lock(m_filter->FilterLock());
    HRESULT hr = CanConnect();
    if (FAILED(hr))
        return hr;
    hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType type(*mt);
    if (CheckMediaType(&type) != S_OK) {
        BreakConnect();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    connector->AddRef();
    m_connected = connector;
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr))
        hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        ClearConnection();
    }
    return hr;
}

// Breaks this side only, so the peer needs a Disconnect call of its own. An unconnected pin gives
// S_FALSE, which still counts as success.
HRESULT CBasePin::Disconnect()
{
    CAutoLock lock(m_filter->FilterLock());
    if (!m_filter->IsStopped())
        return VFW_E_NOT_STOPPED;
    if (!m_connected)
        return S_FALSE;
    HRESULT hr = BreakConnect();
    ClearConnection();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin)
{
    if (!pin)
        return E_POINTER;
    CAutoLock lock(m_filter->FilterLock());
    *pin = m_connected;
    if (!m_connected)
        return VFW_E_NOT_CONNECTED;
    m_connected->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return E_POINTER;
    CAutoLock lock(m_filter->FilterLock());
    if (!m_connected) {
        *mt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(mt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info)
{
    if (!info)
        return E_POINTER;
    // The caller receives a reference on the filter and has to release it.
    info->pFilter = m_filter;
    m_filter->AddRef();
    info->dir = m_dir;
    std::fill(std::begin(info->achName), std::end(info->achName), WCHAR(0));
    std::copy_n(m_name.begin(), std::min<std::size_t>(m_name.size(), 127), info->achName);
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* dir)
{
    if (!dir)
        return E_POINTER;
    *dir = m_dir;
    return S_OK;
}

HRESULT CBasePin::QueryId(WCHAR** id)
{
    if (!id)
        return E_POINTER;
    // The extra element is the terminator, which c_str supplies to the copy. With a two-byte
    // WCHAR, a five-character name takes (5 + 1) x 2 = 12 bytes. The caller frees the block with
    // CoTaskMemFree.
    std::size_t bytes = (m_name.size() + 1) * sizeof(WCHAR);
    *id = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    if (!*id)
        return E_OUTOFMEMORY;
    std::memcpy(*id, m_name.c_str(), bytes);
    return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt)
{
    if (!mt)
        return E_POINTER;
    CMediaType type(*mt);
    return CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types)
{
    if (!types)
        return E_POINTER;
    CAutoLock lock(m_filter->FilterLock());
    std::vector<CMediaType> items;
    CMediaType mt;
    // The end marker VFW_S_NO_MORE_ITEMS is itself a success code, so the loop must compare with
    // S_OK; a SUCCEEDED test would not stop there. The base GetMediaType gives the marker at once,
    // which makes an empty list.
    for (int i = 0; GetMediaType(i, &mt) == S_OK; ++i)
        items.push_back(mt);
    *types = new dshow::CEnumMediaTypes(IID_IEnumMediaTypes, std::move(items));
    return S_OK;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    m_segmentStart = start;
    m_segmentStop = stop;
    m_rate = rate;
    return S_OK;
}

CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, const WideString& name) : CBasePin(filter, name, PINDIR_OUTPUT)
{
}

CBaseOutputPin::~CBaseOutputPin()
{
    SafeRelease(m_allocator);
    SafeRelease(m_input);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin)
{
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    // Each attempt asks the peer afresh, so a pointer left from an earlier check is dropped first.
    // A peer without IMemInputPin fails here, before any type is checked.
    SafeRelease(m_input);
    return pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_input));
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*)
{
    return DecideAllocator();
}

HRESULT CBaseOutputPin::BreakConnect()
{
    // Decommitted before the release because the peer may hold its own reference and keep the
    // allocator alive.
    if (m_allocator)
        m_allocator->Decommit();
    SafeRelease(m_allocator);
    SafeRelease(m_input);
    return S_OK;
}

HRESULT CBaseOutputPin::TryAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request)
{
    // Sizes the buffers first, then offers the allocator to the peer, and keeps it only if both
    // accept. After a failure m_allocator is untouched and DecideAllocator can try another.
    HRESULT hr = DecideBufferSize(allocator, request);
    if (SUCCEEDED(hr))
        hr = m_input->NotifyAllocator(allocator, FALSE);
    if (SUCCEEDED(hr)) {
        allocator->AddRef();
        m_allocator = allocator;
    }
    return hr;
}

HRESULT CBaseOutputPin::DecideAllocator()
{
    ALLOCATOR_PROPERTIES request{};
    // The result is ignored because a peer may have no requirements: CBaseInputPin returns
    // E_NOTIMPL and the request stays zeroed. The next line then raises cbAlign from 0 to 1.
    m_input->GetAllocatorRequirements(&request);
    request.cbAlign = std::max<LONG>(request.cbAlign, 1);
    ComPtr<IMemAllocator> allocator;
    // The peer's allocator is preferred; one of our own is created only if the peer has none or
    // the attempt with it fails.
    if (SUCCEEDED(m_input->GetAllocator(allocator.Put())) && SUCCEEDED(TryAllocator(allocator.Get(), &request)))
        return S_OK;
    HRESULT hr = CMemAllocator::Create(nullptr, IID_IMemAllocator, allocator.PutVoid());
    return FAILED(hr) ? hr : TryAllocator(allocator.Get(), &request);
}

HRESULT CBaseOutputPin::Active()
{
    return m_allocator ? m_allocator->Commit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Inactive()
{
    return m_allocator ? m_allocator->Decommit() : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample)
{
    // May wait for a free buffer, so it must not hold the filter lock: Stop needs that lock to
    // reach Inactive, whose Decommit ends the wait.
    return m_allocator ? m_allocator->GetBuffer(sample, nullptr, nullptr, 0) : VFW_E_NO_ALLOCATOR;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample)
{
    return m_input ? m_input->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    IPin* peer = GetConnected();
    return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    IPin* peer = GetConnected();
    return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    IPin* peer = GetConnected();
    return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // Recorded on this pin even when no peer is connected, so SegmentStart reports it either way.
    NewSegment(start, stop, rate);
    IPin* peer = GetConnected();
    return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

CBaseInputPin::CBaseInputPin(CBaseFilter* filter, const WideString& name) : CBasePin(filter, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin()
{
    SafeRelease(m_allocator);
}

HRESULT CBaseInputPin::PinQueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IMemInputPin)
        return GetInterface(static_cast<IMemInputPin*>(this), out);
    return CBasePin::PinQueryInterface(iid, out);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_filter->FilterLock());
    // Created on first request and then kept, so repeated calls return the same allocator until
    // NotifyAllocator replaces it or the connection is broken.
    if (!m_allocator) {
        HRESULT hr = CMemAllocator::Create(nullptr, IID_IMemAllocator, reinterpret_cast<void**>(&m_allocator));
        if (FAILED(hr))
            return hr;
    }
    m_allocator->AddRef();
    *allocator = m_allocator;
    return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL)
{
    if (!allocator)
        return E_POINTER;
    CAutoLock lock(m_filter->FilterLock());
    // The peer often passes back the very allocator it got from GetAllocator, so the new reference
    // is taken before the old one is released.
    allocator->AddRef();
    SafeRelease(m_allocator);
    m_allocator = allocator;
    return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    // Tested before the state, so a flushing pin answers S_FALSE even when the filter is stopped.
    // Both values are atomic, and the streaming thread needs no filter lock here.
    if (m_flushing)
        return S_FALSE;
    return m_filter->IsStopped() ? VFW_E_WRONG_STATE : S_OK;
}

HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed)
{
    if (!samples || !processed)
        return E_POINTER;
    HRESULT hr = S_OK;
    *processed = 0;
    // Stops at the first result other than S_OK and returns it, with the count of samples accepted
    // before it. If the second of three gives S_FALSE, processed is 1 and the result is S_FALSE. A
    // count of zero gives S_OK.
    while (*processed < count && (hr = Receive(samples[*processed])) == S_OK)
        ++*processed;
    return hr;
}

HRESULT CBaseInputPin::EndOfStream()
{
    return S_OK;
}

HRESULT CBaseInputPin::BeginFlush()
{
    m_flushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush()
{
    m_flushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::BreakConnect()
{
    if (m_allocator)
        m_allocator->Decommit();
    SafeRelease(m_allocator);
    return S_OK;
}

HRESULT CBaseInputPin::Inactive()
{
    // Ends a flush still open when the filter stops; otherwise the next run would refuse its
    // samples.
    m_flushing = false;
    if (m_allocator)
        m_allocator->Decommit();
    return S_OK;
}
