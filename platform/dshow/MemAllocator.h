// The memory allocator and its samples: a fixed pool of buffers handed out
// by GetBuffer (which waits for a free one) and returned when a sample's
// last reference goes.
#pragma once

#include "platform/dshow/DShowInterfaces.h"
#include "platform/com/UnknownObject.h"
#include "platform/dshow/MediaType.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class CMemAllocator;

// One buffer of the pool with the properties of what it holds. It counts its own references rather
// than deriving from CUnknown, as its lifetime is not its count's: the allocator's m_samples owns
// it.
class CMediaSample : public IMediaSample {
public:
    CMediaSample(CMemAllocator* allocator, BYTE* buffer, LONG size);
    ~CMediaSample();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetPointer(BYTE** buffer) override;
    LONG GetSize() override { return m_size; }
    HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    // The answer is S_OK for yes and S_FALSE for no. Both are success codes, so callers must
    // compare with S_OK; SUCCEEDED would be true either way. IsPreroll and IsDiscontinuity answer
    // alike.
    HRESULT IsSyncPoint() override { return m_sync ? S_OK : S_FALSE; }
    HRESULT SetSyncPoint(BOOL sync) override;
    HRESULT IsPreroll() override { return m_preroll ? S_OK : S_FALSE; }
    HRESULT SetPreroll(BOOL preroll) override;
    LONG GetActualDataLength() override { return m_actual; }
    HRESULT SetActualDataLength(LONG length) override;
    HRESULT GetMediaType(AM_MEDIA_TYPE** mt) override;
    HRESULT SetMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT IsDiscontinuity() override { return m_discontinuity ? S_OK : S_FALSE; }
    HRESULT SetDiscontinuity(BOOL discontinuity) override;
    HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) override;
    HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) override;

    // Back to the state of a fresh buffer (allocator).
    void ResetProperties();

private:
    // Plain pointers: the sample neither counts the allocator nor owns the bytes.
    CMemAllocator* m_allocator;
    BYTE* m_buffer;
    LONG m_size;
    // Starts at 0, since a sample lying in the pool has no user yet.
    std::atomic<ULONG> m_refs{0};
    // Bytes in use, apart from m_size, the room in the buffer.
    LONG m_actual = 0;
    // Zero is a time like any other, so flags tell whether the times below are set; the stop has
    // its own.
    bool m_timeValid = false, m_stopValid = false, m_mediaTimeValid = false;
    REFERENCE_TIME m_start = 0, m_end = 0;
    LONGLONG m_mediaStart = 0, m_mediaEnd = 0;
    bool m_sync = false, m_preroll = false, m_discontinuity = false;
    std::unique_ptr<CMediaType> m_type;
};

class CMemAllocator : public CUnknown, public IMemAllocator {
public:
    explicit CMemAllocator(IUnknown* outer = nullptr);
    ~CMemAllocator() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
    HRESULT Commit() override;
    HRESULT Decommit() override;
    HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
    HRESULT ReleaseBuffer(IMediaSample* sample) override;

    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

private:
    std::mutex m_mutex;
    std::condition_variable m_freed;
    ALLOCATOR_PROPERTIES m_props{};
    // Tells properties that were set from the zeros m_props starts with.
    bool m_propsSet = false;
    bool m_committed = false;
    // Declared before m_samples, so it is destroyed after them and no sample outlives the bytes.
    std::vector<BYTE> m_memory;
    std::vector<std::unique_ptr<CMediaSample>> m_samples;
    // Points into m_samples and owns nothing; a sample must leave this list before m_samples drops
    // it.
    std::vector<CMediaSample*> m_free;
};
