// The filter graph's events: the queue renderers fill (EC_COMPLETE digested
// into one), waiting for completion and the notify window.
#include "platform/dshow/FilterGraph.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace dshow {
namespace {

// Carries events from the filters to the application, which can poll or wait on the queue, wait
// for the end of playback, or have a window message posted. Notify is the entry: it merges
// completions, queues the event, records the first completion and wakes the waiters. The queue,
// the signal and the completion fields are guarded by m_eventMutex and not by m_lock, so filters
// can send events while another thread holds m_lock for a state change.
std::atomic<NotifyWindowPoster> g_poster{nullptr};

} // namespace

// May be called while Notify runs on another thread. A call that has already loaded the old poster
// still uses it, so the old one must stay callable. Null turns posting off.
void SetNotifyWindowPoster(NotifyWindowPoster poster)
{
    g_poster = poster;
}

} // namespace dshow

using namespace dshow;

namespace {

// Events queued beyond this drop the oldest ones.
constexpr std::size_t kMaxQueuedEvents = 256;

// These codes end WaitForCompletion and are the last to be dropped from a full queue.
bool IsCompletionEvent(LONG code)
{
    return code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
}

} // namespace

HRESULT CFilterGraph::Notify(LONG code, LONG_PTR param1, LONG_PTR param2)
{
    NotifyWindowPoster poster = nullptr;
    OAHWND window = 0;
    LONG message = 0;
    LONG_PTR instance = 0;
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        // With two renderers the first EC_COMPLETE only raises m_completes to 1; the second
        // reaches 2 and is queued for the whole graph, with S_OK and 0 in place of that renderer's
        // own parameters.
        if (code == EC_COMPLETE && m_defaultComplete && m_renderers > 0) {
            if (++m_completes < m_renderers)
                return S_OK;
            param1 = S_OK;
            param2 = 0;
        }
        QueueEvent({code, param1, param2});
        m_eventSignal.Set();
        // The first completion is the one kept; later ones are queued but don't change the code.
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
    // Called after the mutex is released, from values copied under it, so the poster may call back
    // into GetEvent without deadlock.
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
    // Runs with m_eventMutex held by Notify. The 257th event brings the queue back to 256. If the
    // older ones are all completions, the victim can be the event just added.
    auto victim = std::find_if(m_events.begin(), m_events.end(), [](const Event& e) { return !IsCompletionEvent(e.code); });
    if (victim == m_events.end())
        victim = m_events.begin();
    std::fprintf(stderr, "CFilterGraph: event queue full, event 0x%lx dropped\n", static_cast<long>(victim->code));
    m_events.erase(victim);
}

// The handle is the address of a member, so it is valid only as long as the graph and must not be
// closed.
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
    // A negative time waits without limit and 0 only polls. On a timeout the outputs are left
    // untouched.
    if (milliseconds < 0)
        m_eventChanged.wait(lock, queued);
    else if (!m_eventChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), queued))
        return E_ABORT;
    Event e = m_events.front();
    m_events.pop_front();
    // The signal is reset under the mutex that Notify sets it under, so it can't be cleared over a
    // newly queued event.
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
    // A pause doesn't end the wait, so a seek that briefly pauses a running graph goes unnoticed
    // here. A stop does, and without a completion it gives VFW_E_WRONG_STATE.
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

// A window of 0 stops the posting. Events already in the queue are not posted again for a new
// window.
HRESULT CFilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData)
{
    std::lock_guard<std::mutex> lock(m_eventMutex);
    m_notifyWindow = window;
    m_notifyMessage = message;
    m_notifyInstance = instanceData;
    return S_OK;
}

// 1 holds back only the window messages; events are still queued and signalled.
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
