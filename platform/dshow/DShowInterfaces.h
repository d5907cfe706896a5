// The interfaces of the graph runtime. Methods keep their published names
// and order; members that stand on what Linux lacks (monikers, automation,
// property bags) are left out, so slot numbers of the larger interfaces
// differ from the published tables.
#pragma once

#include "platform/dshow/DShowErrors.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/DShowTypes.h"

// IBaseFilter takes pointers to IPin and IEnumPins before either is defined, so their names are
// declared first.
struct IPin;
struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IMemAllocator;

// Renderers compare this time with the start passed to Run plus a sample's own start, so the
// clock's zero point doesn't matter.
struct IReferenceClock : IUnknown {
    // The clock's time in 100-ns units; never goes back.
    virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
};

// State changes go through paused: CBaseRenderer::Run pauses first when it is called on a stopped
// filter.
struct IMediaFilter : IPersist {
    virtual HRESULT Stop() = 0;
    virtual HRESULT Pause() = 0;
    // The start is the clock time that stands for stream time zero. With a start of 50,000,000, a
    // sample stamped 2,000,000 is due when the clock reads 52,000,000.
    virtual HRESULT Run(REFERENCE_TIME start) = 0;
    // May block for up to the given time. VFW_S_STATE_INTERMEDIATE is a success code, so SUCCEEDED
    // alone doesn't tell that the change has finished.
    virtual HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) = 0;
    // A null clock means running without one. CBaseRenderer takes up the clock in Pause, so a
    // change made while running has no effect on its waits until then.
    virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
    virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    // Takes the identifier that IPin::QueryId gives, which need not be the name shown in PIN_INFO.
    virtual HRESULT FindPin(const WCHAR* id, IPin** pin) = 0;
    // The graph pointer in the record carries a reference when it isn't null, and the caller must
    // release it.
    virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
    // A null graph tells the filter that it is leaving its graph.
    virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const WCHAR* name) = 0;
    virtual HRESULT QueryVendorInfo(WCHAR** info) = 0;
};

// A connection is made by calling Connect on the output pin, which offers a type to the input
// through ReceiveConnection. Both ends hold the connection, so Disconnect has to be called on each
// of them.
struct IPin : IUnknown {
    virtual HRESULT Connect(IPin* receive, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin** pin) = 0;
    // Fills a record owned by the caller, whose format block must be freed afterwards.
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
    // The filter pointer in the record carries a reference that the caller must release.
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* dir) = 0;
    virtual HRESULT QueryId(WCHAR** id) = 0;
    // A refusal comes back as S_FALSE, which SUCCEEDED also accepts, so compare the result with
    // S_OK.
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** types) = 0;
    virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
    // Travels in order with the samples on the streaming thread. After it, CBaseRenderer rejects
    // samples until a flush or a stop clears the mark.
    virtual HRESULT EndOfStream() = 0;
    // Comes from another thread than the samples, since the streaming thread may be blocked in
    // Receive and has to be released by this call.
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    // Sample times that follow are relative to this start. After a segment start of 300,000,000, a
    // sample ending at 400,000 puts CBaseRenderer::CurrentPosition at 300,400,000, which is 30.04
    // seconds.
    virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

struct IEnumPins : IUnknown {
    // Gives S_OK when the full count was delivered and S_FALSE when fewer were left, so pins may
    // have been handed out even with S_FALSE. Each carries a reference for the caller.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** clone) = 0;
};

// Types handed out are allocated with CoTaskMemAlloc (DeleteMediaType).
struct IEnumMediaTypes : IUnknown {
    virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    // The clone starts at the position this enumerator has reached, not at the beginning.
    virtual HRESULT Clone(IEnumMediaTypes** clone) = 0;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters** clone) = 0;
};

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    // The capacity of the buffer; the bytes that hold data are given by GetActualDataLength and
    // may be fewer.
    virtual LONG GetSize() = 0;
    // Fails when the sample has no times. CBaseRenderer then shows it without waiting for the
    // clock and leaves its position as it was.
    virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
    // Yes and no are S_OK and S_FALSE, both successes; the same goes for IsPreroll and
    // IsDiscontinuity.
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL sync) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL preroll) = 0;
    virtual LONG GetActualDataLength() = 0;
    virtual HRESULT SetActualDataLength(LONG length) = 0;
    // Gives S_FALSE and a null type while the format stays the same. A type returned with S_OK is
    // a copy the caller frees with DeleteMediaType.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** mt) = 0;
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
    // Positions in the stream's own units, such as frame numbers, and not times to compare with
    // the clock.
    virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
};

// Sizes are agreed with SetProperties first, then Commit makes buffers available. GetBuffer may
// block until a sample comes back, and Decommit has to release such a waiter.
struct IMemAllocator : IUnknown {
    // The actual values can differ from the request, so a caller must check them before relying on
    // a size.
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
    virtual HRESULT Commit() = 0;
    virtual HRESULT Decommit() = 0;
    virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) = 0;
    // Reached through a sample's last Release; holders of a sample don't call it themselves.
    virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
    // With readOnly set, the receiver must not change the buffers in place, as others may still
    // read them.
    virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
    // S_OK asks for more, while S_FALSE tells the sender to stop, as CBaseRenderer does during a
    // flush. The call may block: that renderer keeps it until the sample is due.
    virtual HRESULT Receive(IMediaSample* sample) = 0;
    // On an early stop, the processed count tells how many samples were taken.
    virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
    virtual HRESULT ReceiveCanBlock() = 0;
};

// Pull streaming: the downstream filter reads from its upstream pin.
struct IAsyncReader : IUnknown {
    virtual HRESULT RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* props,
                                     IMemAllocator** actual) = 0;
    // Queues a read of the sample's byte range (its times, in bytes x 10^7);
    // the queue keeps a reference, which WaitForNext hands to the caller.
    virtual HRESULT Request(IMediaSample* sample, DWORD_PTR user) = 0;
    // The user value is the one given to Request and tells which read has finished, as reads may
    // complete out of order.
    virtual HRESULT WaitForNext(DWORD milliseconds, IMediaSample** sample, DWORD_PTR* user) = 0;
    // Takes its range from the sample's times as Request does: bytes 4096 to 8192 are written as
    // 40,960,000,000 and 81,920,000,000.
    virtual HRESULT SyncReadAligned(IMediaSample* sample) = 0;
    virtual HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) = 0;
    // The available length can be smaller than the total while a source is still receiving its
    // data.
    virtual HRESULT Length(LONGLONG* total, LONGLONG* available) = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
};

struct IFileSourceFilter : IUnknown {
    virtual HRESULT Load(const WCHAR* fileName, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) = 0;
};

struct IFilterGraph : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, const WCHAR* name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
    virtual HRESULT FindFilterByName(const WCHAR* name, IBaseFilter** filter) = 0;
    // Joins exactly these two pins, whereas IGraphBuilder::Connect may put further filters between
    // them.
    virtual HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT Reconnect(IPin* pin) = 0;
    virtual HRESULT Disconnect(IPin* pin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : IFilterGraph {
    virtual HRESULT Connect(IPin* out, IPin* in) = 0;
    virtual HRESULT Render(IPin* out) = 0;
    virtual HRESULT RenderFile(const WCHAR* file, const WCHAR* playList) = 0;
    virtual HRESULT AddSourceFilter(const WCHAR* file, const WCHAR* name, IBaseFilter** filter) = 0;
    virtual HRESULT SetLogFile(DWORD_PTR file) = 0;
    // Meant to be called from another thread while a graph is being built; filters poll
    // ShouldOperationContinue, which turns to S_FALSE.
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;
};

struct IFilterGraph2 : IGraphBuilder {
    virtual HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT RenderEx(IPin* out, DWORD flags, DWORD* context) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    // The state is a FILTER_STATE value carried as a LONG.
    virtual HRESULT GetState(LONG milliseconds, OAFilterState* state) = 0;
    virtual HRESULT RenderFile(const WCHAR* file) = 0;
    // Goes through paused so that renderers receive a picture before the graph stops.
    virtual HRESULT StopWhenReady() = 0;
};

struct IMediaEvent : IUnknown {
    // A handle that is signalled while events are queued (a CEvent*).
    virtual HRESULT GetEventHandle(OAEVENT* event) = 0;
    // E_ABORT when no event arrived within the time.
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) = 0;
    // E_ABORT on time-out, VFW_E_WRONG_STATE when the graph is not running
    // or stops while waiting.
    virtual HRESULT WaitForCompletion(LONG milliseconds, LONG* code) = 0;
    virtual HRESULT CancelDefaultHandling(LONG code) = 0;
    virtual HRESULT RestoreDefaultHandling(LONG code) = 0;
    // Has to follow each successful GetEvent, because some codes carry strings or references in
    // their parameters.
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaEventEx : IMediaEvent {
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
    virtual HRESULT SetNotifyFlags(LONG noNotify) = 0;
    virtual HRESULT GetNotifyFlags(LONG* noNotify) = 0;
};

struct IMediaEventSink : IUnknown {
    // What the parameters mean depends on the code. For EC_COMPLETE, CBaseRenderer passes S_OK and
    // its own IBaseFilter pointer.
    virtual HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaSeeking : IUnknown {
    virtual HRESULT GetCapabilities(DWORD* caps) = 0;
    // The flags go in and out: the caller passes what it needs and gets back the part supported,
    // with S_FALSE when that is not everything.
    virtual HRESULT CheckCapabilities(DWORD* caps) = 0;
    virtual HRESULT IsFormatSupported(const GUID* format) = 0;
    virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
    virtual HRESULT GetTimeFormat(GUID* format) = 0;
    virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
    virtual HRESULT SetTimeFormat(const GUID* format) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
    virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                      const GUID* sourceFormat) = 0;
    // The low two bits of each flags value choose the mode. A relative move of 20,000,000 from
    // 50,000,000 leads to 70,000,000, where an absolute one would lead to 20,000,000.
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
    virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
    virtual HRESULT SetRate(double rate) = 0;
    virtual HRESULT GetRate(double* rate) = 0;
    virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;
};

// Positions in seconds over IMediaSeeking.
struct IMediaPosition : IUnknown {
    // Values here are doubles in seconds: 1.5 corresponds to 15,000,000 units in IMediaSeeking.
    virtual HRESULT get_Duration(REFTIME* length) = 0;
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
    virtual HRESULT get_StopTime(REFTIME* time) = 0;
    virtual HRESULT put_StopTime(REFTIME time) = 0;
    virtual HRESULT get_PrerollTime(REFTIME* time) = 0;
    virtual HRESULT put_PrerollTime(REFTIME time) = 0;
    virtual HRESULT put_Rate(double rate) = 0;
    virtual HRESULT get_Rate(double* rate) = 0;
    virtual HRESULT CanSeekForward(LONG* can) = 0;
    virtual HRESULT CanSeekBackward(LONG* can) = 0;
};

// Volume in 1/100 dB (0 full, -10000 silence); balance -10000 to 10000.
struct IBasicAudio : IUnknown {
    // The scale is logarithmic: -600 is -6 dB, about half the amplitude, and not 6 percent less.
    virtual HRESULT put_Volume(LONG volume) = 0;
    virtual HRESULT get_Volume(LONG* volume) = 0;
    // Negative values turn down the right channel and positive ones the left; 0 leaves both alone.
    virtual HRESULT put_Balance(LONG balance) = 0;
    virtual HRESULT get_Balance(LONG* balance) = 0;
};

// The video window of a video renderer (the graph answers it only when a
// renderer in it does). Window handles are the UI layer's, as OAHWND.
struct IVideoWindow : IUnknown {
    virtual HRESULT put_Caption(const WCHAR* caption) = 0;
    virtual HRESULT get_Caption(WCHAR** caption) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT get_WindowStyle(LONG* style) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
    virtual HRESULT get_Visible(LONG* visible) = 0;
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
    virtual HRESULT get_FullScreenMode(LONG* mode) = 0;
    virtual HRESULT put_FullScreenMode(LONG mode) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
};

// The picture of a video renderer: only its size and a copy of the frame
// shown (a packed DIB: BITMAPINFOHEADER, then 32-bit rows bottom up).
struct IBasicVideo : IUnknown {
    // These sizes decide the image buffer: 640 by 480 needs 40 + 640 x 480 x 4 = 1,228,840 bytes,
    // header included.
    virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
    // Null dib: *bufferSize gets the size needed. E_OUTOFMEMORY when the
    // buffer is too small, VFW_E_WRONG_STATE before the first frame.
    virtual HRESULT GetCurrentImage(LONG* bufferSize, LONG* dib) = 0;
};

struct ICaptureGraphBuilder2 : IUnknown {
    // Must come before RenderStream, which CCaptureGraphBuilder refuses with E_UNEXPECTED while it
    // has no graph.
    virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
    virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
    // Connects the source's first matching output to the sink, through
    // the intermediate filter when one is given (category must be null).
    virtual HRESULT RenderStream(const GUID* category, const GUID* majorType, IUnknown* source,
                                 IBaseFilter* intermediate, IBaseFilter* sink) = 0;
    virtual HRESULT FindPin(IUnknown* source, PIN_DIRECTION dir, const GUID* category, const GUID* majorType,
                            BOOL unconnected, int index, IPin** pin) = 0;
};

// File sinks (the audio writer).
struct IFileSinkFilter : IUnknown {
    virtual HRESULT SetFileName(const WCHAR* fileName, const AM_MEDIA_TYPE* mt) = 0;
    virtual HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) = 0;
};
struct IFileSinkFilter2 : IFileSinkFilter {
    virtual HRESULT SetMode(DWORD flags) = 0;
    virtual HRESULT GetMode(DWORD* flags) = 0;
};
