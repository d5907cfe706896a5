// The file source for pull streaming (CLSID_AsyncReader): loads a file and
// offers it on one output pin of major type Stream, whose IAsyncReader the
// downstream filter reads from (queued requests or synchronous reads).
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/ByteSource.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

// What an async output pin serves: a byte stream of a known length and type.
class CPullBytes : public CByteSource {
public:
    virtual const CMediaType& StreamType() = 0;
};

class CAsyncOutputPin : public CBasePin, public IAsyncReader {
public:
    CAsyncOutputPin(CBaseFilter* filter, CPullBytes* bytes);

    HRESULT QueryInterface(REFIID iid, void** out) override { return CBasePin::QueryInterface(iid, out); }
    ULONG AddRef() override { return CBasePin::AddRef(); }
    ULONG Release() override { return CBasePin::Release(); }

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT EndOfStream() override { return E_UNEXPECTED; }

    HRESULT RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props, IMemAllocator** actual) override;
    HRESULT Request(IMediaSample* sample, DWORD_PTR user) override;
    HRESULT WaitForNext(DWORD milliseconds, IMediaSample** sample, DWORD_PTR* user) override;
    HRESULT SyncReadAligned(IMediaSample* sample) override;
    HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
    HRESULT Length(LONGLONG* total, LONGLONG* available) override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override;

private:
    struct Pending {
        IMediaSample* sample;
        DWORD_PTR user;
    };
    // Reads the sample's byte range (its times are bytes x 10^7).
    HRESULT ReadInto(IMediaSample* sample);

    CPullBytes* m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::deque<Pending> m_pending;
    bool m_flushing = false;
};

class CAsyncReader : public CBaseFilter, public IFileSourceFilter, private CPullBytes {
public:
    explicit CAsyncReader(IUnknown* outer = nullptr);
    ~CAsyncReader() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    int GetPinCount() override { return m_fd >= 0 ? 1 : 0; }
    CBasePin* GetPin(int index) override;

    // The file's type is Stream with the subtype of the given type, else the
    // one its check bytes give (GUID_NULL when none matches).
    HRESULT Load(const WCHAR* fileName, const AM_MEDIA_TYPE* mt) override;
    HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) override;

private:
    LONGLONG Size() override { return m_size; }
    const CMediaType& StreamType() override { return m_type; }
    HRESULT ReadBytes(LONGLONG position, LONG length, BYTE* buffer) override;
    static GUID DetectSubtype(int fd);
    int m_fd = -1;
    LONGLONG m_size = 0;
    WideString m_fileName;
    CMediaType m_type;
    std::unique_ptr<CAsyncOutputPin> m_pin;
};
