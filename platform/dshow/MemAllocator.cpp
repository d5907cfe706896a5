/*
 * Hands out a fixed pool of media samples cut from one block of memory. SetProperties fixes the
 * sizes, Commit builds the samples, and GetBuffer then lends them out, blocking while none is
 * free. A sample's last Release does not delete it but returns it through ReleaseBuffer, which
 * wakes one waiter. Decommit stops the lending and wakes all the waiters. One mutex guards the
 * properties, the committed flag and the free list; each sample out holds a reference on the
 * allocator's owner.
 */
#include "platform/dshow/MemAllocator.h"

#include <algorithm>

// Both pointers are borrowed: the allocator owns the sample as well as the memory it points into.
CMediaSample::CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size)
    : m_allocator(allocator), m_buffer(buffer), m_size(size)
{
}

CMediaSample::~CMediaSample() = default;

HRESULT CMediaSample::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IMediaSample)
        return GetInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef()
{
    return ++m_refs;
}

ULONG CMediaSample::Release()
{
    ULONG left = --m_refs;
    // Giving the sample back may drop the last reference to the allocator and destroy this sample
    // with it, so only the local count is used afterwards.
    if (left == 0)
        m_allocator->ReleaseBuffer(this);
    return left;
}

// Clears what the previous user left on a recycled sample. The bytes in the buffer stay as they
// were.
void CMediaSample::ResetProperties()
{
    m_actual = 0;
    m_timeValid = m_stopValid = m_mediaTimeValid = false;
    m_sync = m_preroll = m_discontinuity = false;
    m_type.reset();
}

HRESULT CMediaSample::GetPointer(BYTE** buffer)
{
    if (!buffer)
        return E_POINTER;
    *buffer = m_buffer;
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    if (!start || !end)
        return E_POINTER;
    if (!m_timeValid)
        return static_cast<HRESULT>(0x80040249); // VFW_E_SAMPLE_TIME_NOT_SET
    *start = m_start;
    *end = m_stopValid ? m_end : m_start + 1;
    // A start without a stop is still a success, with a code that tells the caller the end is only
    // a placeholder, one unit after the start.
    return m_stopValid ? S_OK : static_cast<HRESULT>(0x00040270); // VFW_S_NO_STOP_TIME
}

HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end)
{
    // A null start clears both times, even if an end is given; a null end clears only the stop
    // time.
    m_timeValid = start != nullptr;
    m_stopValid = start && end;
    if (start)
        m_start = *start;
    if (end)
        m_end = *end;
    return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL sync)
{
    m_sync = sync;
    return S_OK;
}

HRESULT CMediaSample::SetPreroll(BOOL preroll)
{
    m_preroll = preroll;
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length)
{
    if (length < 0 || length > m_size)
        return VFW_E_BUFFER_OVERFLOW;
    m_actual = length;
    return S_OK;
}

HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** mt)
{
    if (!mt)
        return E_POINTER;
    *mt = m_type ? CreateMediaType(m_type.get()) : nullptr;
    return m_type ? S_OK : S_FALSE;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* mt)
{
    // The sample keeps its own copy, so the caller still owns and frees mt. Null removes the type.
    if (mt)
        m_type = std::make_unique<CMediaType>(*mt);
    else
        m_type.reset();
    return S_OK;
}

HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity)
{
    m_discontinuity = discontinuity;
    return S_OK;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end)
{
    if (!start || !end)
        return E_POINTER;
    if (!m_mediaTimeValid)
        return static_cast<HRESULT>(0x80040251); // VFW_E_MEDIA_TIME_NOT_SET
    *start = m_mediaStart;
    *end = m_mediaEnd;
    return S_OK;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end)
{
    // Unlike SetTime, this takes both values or neither.
    m_mediaTimeValid = start && end;
    if (m_mediaTimeValid) {
        m_mediaStart = *start;
        m_mediaEnd = *end;
    }
    return S_OK;
}

CMemAllocator::CMemAllocator(IUnknown* outer) : CUnknown(outer) {}
CMemAllocator::~CMemAllocator() = default;

HRESULT CMemAllocator::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CMemAllocator(outer), iid, out);
}

HRESULT CMemAllocator::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual)
{
    if (!request || !actual)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    // Samples still lent out would be destroyed by the clear below, so all must be back in the
    // free list first.
    if (m_free.size() != m_samples.size())
        return VFW_E_BUFFERS_OUTSTANDING;
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0 || request->cbAlign < 0)
        return E_INVALIDARG;
    m_props = *request;
    m_props.cbAlign = std::max<LONG>(1, request->cbAlign);
    // Rounds prefix plus buffer up to a multiple of the alignment, then gives the gain to the
    // buffer. With buffer 1000, prefix 4 and alignment 16, (1000 + 4 + 15) / 16 * 16 = 1008, so
    // the buffer becomes 1004.
    LONG padded = (m_props.cbBuffer + m_props.cbPrefix + m_props.cbAlign - 1) / m_props.cbAlign * m_props.cbAlign;
    m_props.cbBuffer = padded - m_props.cbPrefix;
    m_propsSet = true;
    // An empty sample list is what makes the next Commit allocate with the new sizes.
    m_samples.clear();
    m_free.clear();
    *actual = m_props;
    return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* props)
{
    if (!props)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *props = m_props;
    return S_OK;
}

HRESULT CMemAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_propsSet)
        return VFW_E_SIZENOTSET;
    m_committed = true;
    // Decommit keeps the samples, so committing again with unchanged properties reuses them and
    // their memory.
    if (!m_samples.empty())
        return S_OK;
    std::size_t stride = static_cast<std::size_t>(m_props.cbBuffer + m_props.cbPrefix);
    // The extra cbAlign bytes leave room to move the start up to an aligned address.
    m_memory.assign(stride * static_cast<std::size_t>(m_props.cBuffers) + static_cast<std::size_t>(m_props.cbAlign), 0);
    auto base = reinterpret_cast<std::uintptr_t>(m_memory.data());
    // Rounds the address up: base 1000 with alignment 16 gives 1008, so the first slot starts 8
    // bytes in.
    std::uintptr_t aligned = (base + static_cast<std::uintptr_t>(m_props.cbAlign) - 1) /
                             static_cast<std::uintptr_t>(m_props.cbAlign) * static_cast<std::uintptr_t>(m_props.cbAlign);
    BYTE* first = m_memory.data() + (aligned - base);
    for (LONG i = 0; i < m_props.cBuffers; ++i) {
        // The prefix lies just before the pointer the sample reports. It is the start of the
        // prefix that is aligned, and the stride, a multiple of the alignment, keeps that true for
        // each slot.
        BYTE* buffer = first + stride * static_cast<std::size_t>(i) + static_cast<std::size_t>(m_props.cbPrefix);
        m_samples.push_back(std::make_unique<CMediaSample>(this, buffer, m_props.cbBuffer));
        m_free.push_back(m_samples.back().get());
    }
    return S_OK;
}

HRESULT CMemAllocator::Decommit()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_committed = false;
    }
    // Everyone must wake, since each waiting GetBuffer has to see the cleared flag and return
    // VFW_E_NOT_COMMITTED. Samples already out stay valid and come back later.
    m_freed.notify_all();
    return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    CMediaSample* got;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits without a time limit, and the flags argument is ignored, so a caller that holds
        // all the samples itself would block until Decommit.
        m_freed.wait(lock, [this] { return !m_committed || !m_free.empty(); });
        if (!m_committed)
            return VFW_E_NOT_COMMITTED;
        // Takes the most recently returned sample first.
        got = m_free.back();
        m_free.pop_back();
    }
    // Samples point to the allocator without owning it, so this reference keeps it alive until
    // ReleaseBuffer drops it.
    GetOwner()->AddRef(); // held while the sample is out
    // Must come before SetTime, because it would clear the times just set.
    got->ResetProperties();
    got->SetTime(start, end);
    got->AddRef();
    *sample = got;
    return S_OK;
}

HRESULT CMemAllocator::ReleaseBuffer(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The cast is unchecked: the sample must be one of this allocator's own. Its Release calls
        // this at count zero, so calling it directly as well would list the sample twice.
        m_free.push_back(static_cast<CMediaSample*>(sample));
    }
    m_freed.notify_one();
    // Comes last and outside the lock, because it may destroy the allocator together with the
    // mutex.
    GetOwner()->Release();
    return S_OK;
}
