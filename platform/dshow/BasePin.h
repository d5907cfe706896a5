// Pins of the runtime's filters: connection with media-type agreement,
// output pins that deliver samples from an agreed allocator, and input
// pins that receive them. A pin's references are its filter's.
#pragma once

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/MediaType.h"

#include <atomic>

// Common half of both pin directions. Public IPin methods take the filter lock where they touch
// the connection, and the virtual hooks below are called from them with that lock held, except
// CheckMediaType from QueryAccept. A derived pin must supply CheckMediaType; the other hooks have
// defaults.
class CBasePin : public IPin {
public:
    CBasePin(CBaseFilter* filter, const WideString& name, PIN_DIRECTION dir);
    virtual ~CBasePin();
    CBasePin(const CBasePin&) = delete;
    CBasePin& operator=(const CBasePin&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) override;
    HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT QueryId(WCHAR** id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // What a derived pin decides.
    virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
    // The offered type at a position; VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT GetMediaType(int position, CMediaType* mt);
    // Runs after the peer is stored but before the connection is complete; a failure cancels the
    // connection.
    virtual HRESULT SetMediaType(const CMediaType* mt);
    // Called once for each type attempted, so an override that acquires something must cope with
    // repeated calls. Overrides should keep the base's direction check.
    virtual HRESULT CheckConnect(IPin* pin);
    // Also called after a refused check, when little or nothing has been set up, so an override
    // must accept null members.
    virtual HRESULT BreakConnect();
    // The last step that can still refuse. On the connecting side the peer has already accepted by
    // then.
    virtual HRESULT CompleteConnect(IPin* receive);
    // Called by the filter for connected pins only: Active on leaving Stopped, Inactive on Stop.
    virtual HRESULT Active() { return S_OK; }
    virtual HRESULT Inactive() { return S_OK; }
    virtual HRESULT Run(REFERENCE_TIME) { return S_OK; }

    bool IsConnected() const { return m_connected != nullptr; }
    IPin* GetConnected() const { return m_connected; }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    const WideString& Name() const { return m_name; }
    PIN_DIRECTION Direction() const { return m_dir; }
    CBaseFilter* Filter() const { return m_filter; }
    REFERENCE_TIME SegmentStart() const { return m_segmentStart.load(); }

protected:
    // Further interfaces of a derived pin (IMemInputPin, IMediaSeeking...).
    virtual HRESULT PinQueryInterface(REFIID iid, void** out);

    // A plain back pointer without a reference; the pin must not outlive its filter.
    CBaseFilter* m_filter;
    CMediaType m_mt;
    // Set by the streaming thread, read by position queries of others.
    std::atomic<REFERENCE_TIME> m_segmentStart{0};
    // The constructor replaces this zero with the largest REFERENCE_TIME, so a pin that has had no
    // NewSegment call has an open end.
    std::atomic<REFERENCE_TIME> m_segmentStop{0};
    double m_rate = 1.0;

private:
    // Not connected yet, and the filter stopped.
    HRESULT CanConnect() const;
    HRESULT AgreeMediaType(IPin* receive, const AM_MEDIA_TYPE* mt);
    HRESULT TryTypesOf(IPin* owner, IPin* receive, const AM_MEDIA_TYPE* partial);
    // Returns S_OK only with both sides connected; on failure this pin is left unconnected, ready
    // for the next type.
    HRESULT AttemptConnection(IPin* receive, const CMediaType& mt);
    void ClearConnection();

    WideString m_name;
    PIN_DIRECTION m_dir;
    // Holds a reference while connected; null is what marks the pin as free.
    IPin* m_connected = nullptr;
};

// Sends samples through the peer's IMemInputPin and stream events through its IPin. A derived pin
// adds the buffer sizes and the media types.
class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(CBaseFilter* filter, const WideString& name);
    ~CBaseOutputPin() override;

    // These events travel downstream, so an output pin refuses to receive them; it sends them with
    // the Deliver methods.
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }

    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* receive) override;
    HRESULT BreakConnect() override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Sets the allocator's buffer count and size.
    virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;

    HRESULT GetDeliveryBuffer(IMediaSample** sample);
    HRESULT Deliver(IMediaSample* sample);
    HRESULT DeliverEndOfStream();
    HRESULT DeliverBeginFlush();
    HRESULT DeliverEndFlush();
    HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

private:
    HRESULT DecideAllocator();
    HRESULT TryAllocator(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request);

    // Set once the peer has accepted it, and held until BreakConnect. While it is null, Active
    // fails with VFW_E_NO_ALLOCATOR, and so does the filter's Pause.
    IMemAllocator* m_allocator = nullptr;
    // Acquired in CheckConnect, ahead of the connection itself, because DecideAllocator depends on
    // it.
    IMemInputPin* m_input = nullptr;
};

// Receiving end of the sample transport. Derived pins extend Receive and should call the base
// first, going on only when it returns S_OK.
class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(CBaseFilter* filter, const WideString& name);
    ~CBaseInputPin() override;

    // IPin and IMemInputPin each bring their own IUnknown methods. Overriding them here sends both
    // to CBasePin, so references taken through either interface count on the filter.
    HRESULT QueryInterface(REFIID iid, void** out) override { return CBasePin::QueryInterface(iid, out); }
    ULONG AddRef() override { return CBasePin::AddRef(); }
    ULONG Release() override { return CBasePin::Release(); }

    HRESULT GetAllocator(IMemAllocator** allocator) override;
    HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
    // The base checks the stream state: S_FALSE while flushing,
    // VFW_E_WRONG_STATE while the filter is stopped.
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
    // S_OK tells the sender that Receive may block; S_FALSE would promise that it does not.
    HRESULT ReceiveCanBlock() override { return S_OK; }

    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;
    bool IsFlushing() const { return m_flushing.load(); }

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override;

private:
    IMemAllocator* m_allocator = nullptr;
    // Atomic because a flush can arrive on one thread while another is inside Receive.
    std::atomic<bool> m_flushing{false};
};
