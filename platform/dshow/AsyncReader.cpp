/*
 * Serves the bytes of a local file to a downstream filter that pulls them by position. Load opens
 * the file, settles its stream type and creates the single output pin, which reads back through
 * the filter's CPullBytes side. The pin offers direct reads and a queue: Request just stores a
 * sample, and the read happens on the thread that collects it in WaitForNext. A mutex guards the
 * queue and the flushing flag that the two share, and BeginFlush uses that flag to wake waiting
 * threads.
 */
#include "platform/dshow/AsyncReader.h"
#include "platform/win/FileIo.h"

#include "platform/com/ComPtr.h"
#include "platform/com/HandOut.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/MemAllocator.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/win/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CAsyncOutputPin::CAsyncOutputPin(CBaseFilter* filter, CPullBytes* bytes)
    : CBasePin(filter, u"Output", PINDIR_OUTPUT), m_bytes(bytes)
{
}

HRESULT CAsyncOutputPin::PinQueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IAsyncReader)
        return GetInterface(static_cast<IAsyncReader*>(this), out);
    return CBasePin::PinQueryInterface(iid, out);
}

HRESULT CAsyncOutputPin::CheckMediaType(const CMediaType* mt)
{
    // A subtype of GUID_NULL is accepted as one left open by the other side.
    return mt->majortype == MEDIATYPE_Stream &&
                   (mt->subtype == GUID_NULL || mt->subtype == m_bytes->StreamType().subtype)
               ? S_OK
               : S_FALSE;
}

HRESULT CAsyncOutputPin::GetMediaType(int position, CMediaType* mt)
{
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_bytes->StreamType();
    return S_OK;
}

HRESULT CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                          IMemAllocator** actual)
{
    if (!props || !actual)
        return E_POINTER;
    *actual = nullptr;
    // An allocator offered by the caller is used as it is; if it refuses the properties the call
    // fails and does not fall back on one of our own.
    ComPtr<IMemAllocator> allocator(preferred);
    if (!allocator) {
        HRESULT hr = CMemAllocator::Create(nullptr, IID_IMemAllocator, allocator.PutVoid());
        if (FAILED(hr))
            return hr;
    }
    ALLOCATOR_PROPERTIES got;
    HRESULT hr = allocator->SetProperties(props, &got);
    if (FAILED(hr))
        return hr;
    *actual = allocator.Detach();
    return S_OK;
}

HRESULT CAsyncOutputPin::ReadInto(IMediaSample* sample)
{
    REFERENCE_TIME start, end;
    if (FAILED(sample->GetTime(&start, &end)) || end < start)
        return E_INVALIDARG;
    // Sample times carry byte positions multiplied by kUnitsPerSecond, so start and end divided by
    // it give the range: 4096 and 6144 units mean 2048 bytes from position 4096.
    LONGLONG position = start / kUnitsPerSecond;
    LONG length = static_cast<LONG>((end - start) / kUnitsPerSecond);
    if (length > sample->GetSize())
        return VFW_E_BUFFER_OVERFLOW;
    BYTE* buffer;
    sample->GetPointer(&buffer);
    // Cuts the range at the end of the stream. With 5000 bytes in all, 2048 bytes from 4096 become
    // 904, and the result is S_FALSE. A position past the end gives 0, not a negative length.
    LONGLONG available = std::max<LONGLONG>(0, std::min<LONGLONG>(length, m_bytes->Size() - position));
    HRESULT hr = SyncRead(position, static_cast<LONG>(available), buffer);
    if (FAILED(hr))
        return hr;
    sample->SetActualDataLength(static_cast<LONG>(available));
    return available == length ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user)
{
    if (!sample)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_flushing)
            return VFW_E_WRONG_STATE;
        // The queue holds a reference of its own, which passes to whoever receives the sample from
        // WaitForNext. The sample's times are not checked until then.
        sample->AddRef();
        m_pending.push_back({sample, user});
    }
    // Notified after the lock is released, so the woken thread does not run straight into it.
    m_queued.notify_one();
    return S_OK;
}

HRESULT CAsyncOutputPin::WaitForNext(DWORD milliseconds, IMediaSample** sample, DWORD_PTR* user)
{
    if (!sample || !user)
        return E_POINTER;
    *sample = nullptr;
    Pending next;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // A flush also ends the wait, otherwise a thread with nothing queued would sleep through
        // it.
        auto ready = [this] { return !m_pending.empty() || m_flushing; };
        if (milliseconds == INFINITE)
            m_queued.wait(lock, ready);
        else if (!m_queued.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
            return static_cast<HRESULT>(0x8004022E); // VFW_E_TIMEOUT
        // The wait ended with nothing queued, so a flush is under way.
        if (m_pending.empty())
            return VFW_E_WRONG_STATE;
        next = m_pending.front();
        m_pending.pop_front();
        // During a flush the caller still gets one queued sample per call, with its reference, and
        // can go on calling until the queue is empty.
        if (m_flushing) {
            *sample = next.sample; // handed back unread while flushing
            *user = next.user;
            return VFW_E_WRONG_STATE;
        }
    }
    *sample = next.sample;
    *user = next.user;
    // Reads after the lock is released, so that Request and BeginFlush are not held up by the
    // disk. The sample is already handed out, so the caller has it to release even when the read
    // fails.
    return ReadInto(next.sample);
}

HRESULT CAsyncOutputPin::SyncReadAligned(IMediaSample* sample)
{
    return sample ? ReadInto(sample) : E_POINTER;
}

HRESULT CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer)
{
    if (!buffer && length > 0)
        return E_POINTER;
    // A negative length must be turned away here, as std::clamp below needs its upper bound to be
    // no less than 0.
    if (position < 0 || length < 0)
        return E_INVALIDARG;
    // With 5000 bytes in all, 100 bytes from 4990 become 10 and give S_FALSE; from 6000 nothing is
    // read, with the same result. A length of 0 gives S_OK.
    LONG available = static_cast<LONG>(std::clamp<LONGLONG>(m_bytes->Size() - position, 0, length));
    HRESULT hr = available > 0 ? m_bytes->ReadBytes(position, available, buffer) : S_OK;
    return FAILED(hr) || available == length ? hr : S_FALSE; // S_FALSE: the end of the stream
}

HRESULT CAsyncReader::ReadBytes(LONGLONG position, LONG length, BYTE* buffer)
{
    LONG done = 0;
    while (done < length) {
        // pread takes its position as an argument and leaves the descriptor's offset alone, so
        // reads from several threads do not disturb each other. It may return less than asked,
        // hence the loop.
        ssize_t n = ::pread(m_fd, buffer + done, static_cast<std::size_t>(length - done), position + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return HResultFromErrno(errno);
        if (n == 0)
            return S_FALSE; // the end of the file
        done += static_cast<LONG>(n);
    }
    return S_OK;
}

HRESULT CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available)
{
    if (!total || !available)
        return E_POINTER;
    *total = *available = m_bytes->Size();
    return S_OK;
}

HRESULT CAsyncOutputPin::BeginFlush()
{
    {
        // Set under the lock, so a waiter cannot test the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_flushing = true;
    }
    m_queued.notify_all();
    return S_OK;
}

HRESULT CAsyncOutputPin::EndFlush()
{
    // Samples not collected during the flush stay queued and are read normally from here on.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flushing = false;
    return S_OK;
}

CAsyncReader::CAsyncReader(IUnknown* outer) : CBaseFilter(CLSID_AsyncReader, outer) {}

CAsyncReader::~CAsyncReader()
{
    // The pin reads through this filter, so it goes before the descriptor is closed.
    m_pin.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

HRESULT CAsyncReader::Create(IUnknown* outer, REFIID iid, void** out)
{
    return CreateInstanceOf(new CAsyncReader(outer), iid, out);
}

HRESULT CAsyncReader::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

CBasePin* CAsyncReader::GetPin(int index)
{
    // There is no pin until Load has succeeded, as its type depends on the file.
    return index == 0 ? m_pin.get() : nullptr;
}

HRESULT CAsyncReader::Load(const WCHAR* fileName, const AM_MEDIA_TYPE* mt)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // One reader takes one file; a second Load is refused. After a failed Load m_fd is still
    // unset, so another may be tried.
    if (m_fd >= 0)
        return E_UNEXPECTED;
    int fd = OpenRegularFile(ToNarrowText(fileName), O_RDONLY);
    if (fd < 0)
        return errno == EINVAL ? VFW_E_INVALID_FILE_FORMAT : HResultFromErrno(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return VFW_E_INVALID_FILE_FORMAT;
    }
    m_fd = fd;
    // The size is taken once, at loading. ReadBytes answers S_FALSE if the file has become shorter
    // since.
    m_size = info.st_size;
    m_fileName = fileName;
    m_type.Clear();
    m_type.SetType(MEDIATYPE_Stream);
    m_type.SetFormatType(FORMAT_None);
    // A subtype named by the caller wins over what the file's first bytes suggest.
    m_type.SetSubtype(mt && mt->subtype != GUID_NULL ? mt->subtype : DetectSubtype(fd));
    // Made last, because the pin offers the type set above.
    m_pin = std::make_unique<CAsyncOutputPin>(this, static_cast<CPullBytes*>(this));
    return S_OK;
}

GUID CAsyncReader::DetectSubtype(int fd)
{
    BYTE head[dshow::kStreamCheckBytes];
    ssize_t n = ::pread(fd, head, sizeof(head), 0);
    // An empty or unreadable file leaves the subtype open as GUID_NULL and does not fail the load.
    return n > 0 ? dshow::DetectStreamSubtype(head, static_cast<std::size_t>(n)) : GUID_NULL;
}

HRESULT CAsyncReader::GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *fileName = nullptr;
    if (m_fd < 0)
        return E_FAIL;
    HRESULT hr = HandOutWideText(m_fileName, fileName);
    // The media type is optional, and is copied only once the name has been handed out.
    return SUCCEEDED(hr) && mt ? CopyMediaType(mt, &m_type) : hr;
}
