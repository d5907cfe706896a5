/*
 * Runs a browser that lives in a helper process, by messages over its socket. Start launches the
 * helper and waits for its first page; afterwards both the toolkit's loop (OnSocket) and the waits
 * in WaitFor feed Pump, which reads messages and passes them to Dispatch. Dispatch updates the
 * page state, asks the owner and answers, or stores a reply that a Request awaits. Waits run the
 * toolkit meanwhile, so handlers and further requests can nest inside them. Once m_gone is set,
 * nothing more is read or sent.
 */
#include "platform/webview/RemoteWebView.h"

#include "platform/ui/Application.h"
#include "platform/ui/ModalDialogs.h"

#include <chrono>
#include <glib-unix.h>

namespace ui {

using wire::Kind;
using wire::Message;

namespace {

// WebKit's first start on a busy machine takes seconds.
constexpr int kStartWaitMs = 30000;
constexpr int kScriptWaitMs = 20000;
// Past the print dialog (which the user may keep open a while), the print
// itself is bounded as it always was.
constexpr int kPrintWaitMs = 60000;
constexpr int kDialogWaitMs = 30 * 60000;
constexpr int kYieldMs = 10;

// The number comes from the other process, so one past the enum becomes Other: 3 is Certificate,
// while 9 gives Other.
WebLoadFailure FailureOf(uint32_t number)
{
    return number <= static_cast<uint32_t>(WebLoadFailure::Other) ? static_cast<WebLoadFailure>(number)
                                                                   : WebLoadFailure::Other;
}

} // namespace

RemoteWebView::RemoteWebView(std::unique_ptr<EmbeddedWindow> window, WebViewEvents* events)
    : m_window(std::move(window)), m_events(events)
{
}

RemoteWebView::~RemoteWebView()
{
    Stop();
}

void RemoteWebView::Stop()
{
    // The watch goes before End closes the socket, or the loop would poll a closed descriptor
    // whose number may be taken by another file.
    if (m_watch)
        g_source_remove(m_watch);
    m_watch = 0;
    // Besides stopping reads and sends, this makes IsComplete true, so a caller polling for the
    // end of a load does not wait forever.
    m_gone = true;
    m_helper.End();
}

bool RemoteWebView::Start(const std::string& path, std::string* why)
{
    if (!m_helper.Start(path, m_window->SocketId(), why))
        return false;
    m_watch = g_unix_fd_add(m_helper.Socket(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                            &RemoteWebView::OnSocket, this);
    // Answers to the browser go out also while a handler of the program
    // runs a loop of its own.
    g_source_set_can_recurse(g_main_context_find_source_by_id(nullptr, m_watch), TRUE);
    // A dialog the view is made in that is ended meanwhile (the program's
    // close) needs no browser.
    const std::size_t dialog = ModalDialogDepth();
    bool cancelled = false;
    // A cancelled dialog also satisfies the wait, to end it early, hence the second test. The page
    // counts as shown only with both the Ready message and the plug in the window.
    if (WaitFor([&] { return (m_ready && m_window->HasPlug()) || (cancelled = ModalDialogCancelled(dialog)); },
                kStartWaitMs) &&
        !cancelled)
        return true;
    *why = cancelled ? "su ventana se ha cerrado antes de que el programa " + path + " mostrara la página"
           : m_gone  ? "el programa " + path + " ha terminado sin mostrar la página (¿falta WebKitGTK?)"
                     : "el programa " + path + " no ha mostrado la página a tiempo";
    Stop();
    return false;
}

gboolean RemoteWebView::OnSocket(gint, GIOCondition, gpointer self)
{
    auto* view = static_cast<RemoteWebView*>(self);
    view->Pump(0);
    if (!view->m_gone)
        return G_SOURCE_CONTINUE;
    // Returning G_SOURCE_REMOVE destroys the source; the cleared id keeps Stop from removing it a
    // second time.
    view->m_watch = 0;
    return G_SOURCE_REMOVE;
}

void RemoteWebView::Pump(int timeoutMs)
{
    if (m_gone)
        return;
    // Even when the connection has ended, messages read before that are still dispatched below.
    if (!m_reader.ReadFrom(m_helper.Socket(), timeoutMs))
        m_gone = true;
    Message message;
    while (m_reader.Next(message))
        Dispatch(message);
}

bool RemoteWebView::Post(const Message& message)
{
    if (m_gone)
        return false;
    const wire::Sent sent = wire::Send(m_helper.Socket(), message);
    // A message that is too large returns false but leaves the connection in use.
    m_gone = sent == wire::Sent::PeerGone;
    return sent == wire::Sent::Whole;
}

void RemoteWebView::Answer(uint32_t id, const std::string& value)
{
    Post(Message{Kind::Answer, id, {value}});
}

void RemoteWebView::Dispatch(const Message& message)
{
    switch (message.kind) {
    case Kind::Ready: m_ready = true; break;
    // The number names the load this state belongs to; IsComplete compares it with m_loads.
    case Kind::State:
        m_url = message.Field(0);
        m_complete = message.Flag(1);
        m_stateLoad = message.Number(2);
        break;
    // The answer goes back under the message's own id. Without an owner it is "0", so the
    // navigation is not cancelled.
    case Kind::Navigating:
        m_complete = false;
        Answer(message.id, wire::Flag(m_events && m_events->OnWebNavigating(message.Field(0))));
        break;
    case Kind::KeyDown:
        Answer(message.id,
               wire::Flag(m_events && m_events->OnWebKeyDown(message.Number(0), message.Flag(1), message.Flag(2))));
        break;
    case Kind::NewWindow:
        if (m_events)
            m_events->OnWebNewWindow(message.Field(0));
        break;
    case Kind::LoadFailed:
        Answer(message.id, m_events ? m_events->OnWebLoadFailed(message.Field(0), FailureOf(message.Number(1)))
                                    : std::string());
        break;
    case Kind::ScriptDone:
    case Kind::PrintDone:
        // A reply whose request gave up waiting is dropped.
        if (m_replies.count(message.id))
            m_replies[message.id] = message;
        break;
    default: break;
    }
}

bool RemoteWebView::WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        Pump(0);
        // Tested before m_gone, so a reply that came in the last bytes before the process ended
        // still counts.
        if (done())
            return true;
        if (m_gone || std::chrono::steady_clock::now() >= end)
            return false;
        YieldToToolkit(kYieldMs);
        Pump(5);
    }
}

void RemoteWebView::RunPendingWork()
{
    YieldToToolkit(kYieldMs);
    Pump(0);
}

void RemoteWebView::Load(Kind kind, std::vector<std::string> fields)
{
    // The load carries the number it will have if sent. With m_loads at 2 it goes out as 3, and a
    // late State for load 2 then cannot make the new page look complete. A failed send leaves the
    // count and the state untouched.
    if (!Post(Message{kind, m_loads + 1, std::move(fields)}))
        return;
    m_complete = false;
    ++m_loads;
}

bool RemoteWebView::Request(Kind kind, std::vector<std::string> fields, int timeoutMs, Message* reply)
{
    // Each request has its own id, so one started inside another's wait finds its own reply. The
    // fields being non-empty marks the arrival, so a reply must carry at least one field.
    const uint32_t id = m_nextRequest++;
    if (!Post(Message{kind, id, std::move(fields)}))
        return false;
    // Awaited: an empty reply until it comes.
    m_replies[id];
    const bool came = WaitFor([&] { return !m_replies[id].fields.empty(); }, timeoutMs);
    if (came)
        *reply = std::move(m_replies[id]);
    m_replies.erase(id);
    return came;
}

bool RemoteWebView::RunScript(const std::string& script, std::string* result)
{
    Message reply;
    if (!Request(Kind::RunScript, {script}, kScriptWaitMs, &reply))
        return false;
    // Filled even when the script failed: field 0 is the success flag, field 1 the text.
    if (result)
        *result = reply.Field(1);
    return reply.Flag(0);
}

bool RemoteWebView::Print(PrintPageSetup& setup, bool prompt)
{
    std::vector<std::string> fields{wire::Flag(prompt)};
    wire::AppendSetup(fields, setup);
    Message reply;
    // With a prompt the limit is 30 minutes, since the user may leave the dialog open; without one
    // it is 60 seconds.
    if (!Request(Kind::Print, std::move(fields), prompt ? kDialogWaitMs : kPrintWaitMs, &reply))
        return false;
    // Field 0 is the outcome, so the setup starts at 1. It is taken over whenever a reply came,
    // also when the flag says nothing was printed; without a reply the caller's setup stays.
    setup = wire::SetupOf(reply, 1);
    return reply.Flag(0);
}

bool RemoteWebView::PageSetup(PrintPageSetup& setup)
{
    std::vector<std::string> fields;
    wire::AppendSetup(fields, setup);
    Message reply;
    if (!Request(Kind::PageSetup, std::move(fields), kDialogWaitMs, &reply))
        return false;
    setup = wire::SetupOf(reply, 1);
    return reply.Flag(0);
}

} // namespace ui
