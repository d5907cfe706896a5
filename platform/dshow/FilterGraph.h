// The filter graph: holds filters under unique names, connects their pins
// directly or through an ordered list of candidate filters, moves them
// through stopped, paused and running (downstream filters first), keeps a
// clock, passes seeking to its renderers and queues their events. Its
// members are kept in files by role: FilterGraph (filters, audio),
// FilterGraphVideo (video window and picture), FilterGraphConnection,
// FilterGraphState, FilterGraphEvents and FilterGraphSeeking.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/UnknownObject.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/MediaTimeFormat.h"
#include "platform/win/Sync.h"
#include "platform/win/WideText.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace dshow {

// A filter that intelligent connection and rendering may insert.
struct ConnectCandidate {
    CLSID clsid;
    std::string name;
};

// The ordered list intelligent connection tries (there is no merit
// registry); process-wide, replaced as a whole.
void SetConnectCandidates(std::vector<ConnectCandidate> candidates);
std::vector<ConnectCandidate> GetConnectCandidates();

// How a graph with a notify window tells it that events are queued: the
// UI layer installs a function that posts (message, wParam 0, lParam the
// instance data) to the window through its dispatcher. Without one, no
// message is posted.
using NotifyWindowPoster = void (*)(OAHWND window, LONG message, WPARAM wParam, LPARAM lParam);
void SetNotifyWindowPoster(NotifyWindowPoster poster);

} // namespace dshow

class CFilterGraph : public CUnknown,
                     public IFilterGraph2,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public CMediaTimeSeeking,
                     public IMediaPosition,
                     public IMediaFilter,
                     public IBasicAudio,
                     public IVideoWindow,
                     public IBasicVideo {
public:
    explicit CFilterGraph(IUnknown* outer = nullptr);
    ~CFilterGraph() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

    // IFilterGraph, IGraphBuilder, IFilterGraph2
    HRESULT AddFilter(IBaseFilter* filter, const WCHAR* name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters** filters) override;
    HRESULT FindFilterByName(const WCHAR* name, IBaseFilter** filter) override;
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override;
    HRESULT Reconnect(IPin* pin) override;
    HRESULT Disconnect(IPin* pin) override;
    HRESULT SetDefaultSyncSource() override;
    HRESULT Connect(IPin* out, IPin* in) override;
    HRESULT Render(IPin* out) override;
    HRESULT RenderFile(const WCHAR* file, const WCHAR* playList) override;
    HRESULT AddSourceFilter(const WCHAR* file, const WCHAR* name, IBaseFilter** filter) override;
    HRESULT SetLogFile(DWORD_PTR file) override;
    HRESULT Abort() override;
    HRESULT ShouldOperationContinue() override;
    HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* mt) override;
    HRESULT RenderEx(IPin* out, DWORD flags, DWORD* context) override;

    // IMediaControl (Pause and Stop serve IMediaFilter too)
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG milliseconds, OAFilterState* state) override;
    HRESULT RenderFile(const WCHAR* file) override;
    HRESULT StopWhenReady() override;

    // IMediaEvent, IMediaEventEx, IMediaEventSink
    HRESULT GetEventHandle(OAEVENT* event) override;
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) override;
    HRESULT WaitForCompletion(LONG milliseconds, LONG* code) override;
    HRESULT CancelDefaultHandling(LONG code) override;
    HRESULT RestoreDefaultHandling(LONG code) override;
    HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;
    HRESULT SetNotifyFlags(LONG noNotify) override;
    HRESULT GetNotifyFlags(LONG* noNotify) override;
    HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;

    // IMediaSeeking
    HRESULT GetCapabilities(DWORD* caps) override;
    HRESULT CheckCapabilities(DWORD* caps) override;
    HRESULT GetDuration(LONGLONG* duration) override;
    HRESULT GetStopPosition(LONGLONG* stop) override;
    HRESULT GetCurrentPosition(LONGLONG* current) override;
    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
    HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double* rate) override;
    HRESULT GetPreroll(LONGLONG* preroll) override;

    // IMediaPosition
    HRESULT get_Duration(REFTIME* length) override;
    HRESULT put_CurrentPosition(REFTIME time) override;
    HRESULT get_CurrentPosition(REFTIME* time) override;
    HRESULT get_StopTime(REFTIME* time) override;
    HRESULT put_StopTime(REFTIME time) override;
    HRESULT get_PrerollTime(REFTIME* time) override;
    HRESULT put_PrerollTime(REFTIME time) override;
    HRESULT put_Rate(double rate) override;
    HRESULT get_Rate(double* rate) override;
    HRESULT CanSeekForward(LONG* can) override;
    HRESULT CanSeekBackward(LONG* can) override;

    // IMediaFilter
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT Run(REFERENCE_TIME start) override;
    HRESULT GetState(DWORD milliseconds, FILTER_STATE* state) override;
    HRESULT SetSyncSource(IReferenceClock* clock) override;
    HRESULT GetSyncSource(IReferenceClock** clock) override;

    // IBasicAudio: the first filter that has it.
    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;
    HRESULT put_Balance(LONG balance) override;
    HRESULT get_Balance(LONG* balance) override;

    // IVideoWindow and IBasicVideo: the first filter that has them (the
    // graph answers them only while one does).
    HRESULT put_Caption(const WCHAR* caption) override;
    HRESULT get_Caption(WCHAR** caption) override;
    HRESULT put_WindowStyle(LONG style) override;
    HRESULT get_WindowStyle(LONG* style) override;
    HRESULT put_Visible(LONG visible) override;
    HRESULT get_Visible(LONG* visible) override;
    HRESULT put_Owner(OAHWND owner) override;
    HRESULT get_Owner(OAHWND* owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT get_MessageDrain(OAHWND* drain) override;
    HRESULT get_FullScreenMode(LONG* mode) override;
    HRESULT put_FullScreenMode(LONG mode) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
    HRESULT GetVideoSize(LONG* width, LONG* height) override;
    HRESULT GetCurrentImage(LONG* bufferSize, LONG* dib) override;

private:
    struct Entry {
        ComPtr<IBaseFilter> filter;
        WideString name;
    };
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    bool Contains(IBaseFilter* filter) const;
    bool PinInGraph(IPin* pin) const;
    WideString UniqueName(const WCHAR* wanted, bool* renamed) const;
    std::vector<ComPtr<IBaseFilter>> DownstreamFirst() const;
    std::vector<ComPtr<IMediaSeeking>> Seekers() const;
    void DisconnectAll(IBaseFilter* filter);
    // At most `left` filters are inserted.
    HRESULT CheckConnectable(IPin* out, IPin* in);
    HRESULT ConnectVia(IPin* out, IPin* in, int left);
    HRESULT ConnectToGraphFilter(IPin* out);
    HRESULT RenderVia(IPin* out, int left);
    template <class Continue>
    HRESULT TryCandidates(IPin* out, HRESULT failure, Continue next);
    HRESULT EnsureClock();
    void ApplyClock();
    REFERENCE_TIME ClockNow() const;
    // Each takes the graph lock itself (it is recursive).
    HRESULT ChangeToPaused();
    HRESULT ChangeToRunning(std::optional<REFERENCE_TIME> start);
    HRESULT ChangeToStopped();
    HRESULT WaitForStates(DWORD milliseconds);
    void SetEventState(FILTER_STATE state, bool resetCompletion);
    HRESULT SetDefaultHandling(LONG code, bool on);
    // The event lock is held.
    void QueueEvent(const Event& event);
    template <class Call>
    HRESULT FirstSeeker(Call call);
    // OATRUE (-1) in *can when the seekers have the capability.
    HRESULT HasCapability(DWORD capability, LONG* can);
    // The call on the first filter that has the interface; E_NOTIMPL
    // when none has.
    template <class I, class Call>
    HRESULT FirstWith(REFIID iid, Call call);
    bool AnyFilterHas(REFIID iid);

    CCriticalSection m_lock;
    std::vector<Entry> m_filters;
    FILTER_STATE m_state = State_Stopped;
    ComPtr<IReferenceClock> m_clock;
    bool m_clockChosen = false;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_pausedStreamTime = 0;
    bool m_freshStart = true;

    std::mutex m_eventMutex;
    std::condition_variable m_eventChanged;
    std::deque<Event> m_events;
    CEvent m_eventSignal{true, false};
    FILTER_STATE m_eventState = State_Stopped;
    int m_renderers = 0;
    int m_completes = 0;
    bool m_defaultComplete = true;
    bool m_completed = false;
    LONG m_completionCode = 0;
    OAHWND m_notifyWindow = 0;
    LONG m_notifyMessage = 0;
    LONG_PTR m_notifyInstance = 0;
    LONG m_noNotify = 0;
};

template <class I, class Call>
HRESULT CFilterGraph::FirstWith(REFIID iid, Call call)
{
    CAutoLock lock(m_lock);
    for (auto& e : m_filters) {
        ComPtr<I> face;
        if (SUCCEEDED(e.filter.As(iid, face)))
            return call(face.Get());
    }
    return E_NOTIMPL;
}
