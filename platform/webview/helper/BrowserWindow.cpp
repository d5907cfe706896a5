/*
 * Carries out the program's orders on a WebKit view and turns the view's signals into messages for
 * the program. Bytes come in through Pull, which queues whole messages in m_waiting; HandleWaiting
 * takes them off in order and Handle acts on them. Questions go two ways: Ask blocks for the word
 * on a key or a failed load, while a navigation is parked in m_decisions until Answer or a timer
 * settles it. Both draw their ids from m_nextQuestion, so their answers are not mixed up.
 * m_running ends the main loop and the waits nested in it.
 */
#include "platform/webview/helper/BrowserWindow.h"

#include "platform/webview/helper/LoadFailureOf.h"
#include "platform/webview/helper/PageSetupGtk.h"
#include "platform/webview/helper/VirtualKeyOf.h"

#include <glib-unix.h>
#include <gtk/gtkx.h>

#include <chrono>

namespace ui {

using wire::Kind;
using wire::Message;

namespace {

// How long a key or a failed load waits for the program's word; past it
// the browser goes on as if the program had no objection. A navigation the
// page started waits as long: past it, it is not followed.
constexpr int kAnswerWaitMs = 3000;

// A plain object goes as JSON, since its string form would be just "[object Object]"; the rest
// goes as JavaScript's own string. So {a: 1} gives {"a":1}, while [1, 2] gives 1,2. A value that
// has no JSON form gives an empty text.
std::string ResultOf(JSCValue* value)
{
    if (jsc_value_is_object(value) && !jsc_value_is_array(value) && !jsc_value_is_function(value)) {
        gchar* json = jsc_value_to_json(value, 0);
        std::string text = json ? json : "";
        g_free(json);
        return text;
    }
    gchar* text = jsc_value_to_string(value);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

} // namespace

// The signals are connected before Run orders the first load, so the blank page's own events
// already reach OnLoadChanged, which needs them to report Ready.
BrowserWindow::BrowserWindow(int fd, unsigned long socketWindow)
    : m_fd(fd), m_plug(gtk_plug_new(socketWindow)), m_view(WEBKIT_WEB_VIEW(webkit_web_view_new()))
{
    // Composited in software without GL: a third less memory in WebKit's web
    // process, and the page looks the same.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(m_view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(m_plug), GTK_WIDGET(m_view));
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(&BrowserWindow::OnPolicy), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&BrowserWindow::OnLoadChanged), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(&BrowserWindow::OnLoadFailed), this);
    g_signal_connect(m_view, "load-failed-with-tls-errors", G_CALLBACK(&BrowserWindow::OnCertificateFailed), this);
    // Ahead of WebKit's own key handling (the widget class's handler runs last).
    g_signal_connect(m_view, "key-press-event", G_CALLBACK(&BrowserWindow::OnKeyPress), this);
    // No context menu: the program offers its own commands.
    g_signal_connect(m_view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                                            WebKitHitTestResult*, gpointer) { return TRUE; }),
                     nullptr);
    gtk_widget_show_all(m_plug);
    // Hang-up and error wake the watch as well as data, because the end of the program shows as a
    // failed read in OnSocket.
    m_watch = g_unix_fd_add(m_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &BrowserWindow::OnSocket, this);
}

BrowserWindow::~BrowserWindow()
{
    if (m_watch)
        g_source_remove(m_watch);
    // The timers carry a pointer to this window, so they must not outlive it; removing one also
    // frees its pair. Each decision still here holds the reference OnPolicy took.
    for (auto& [id, waiting] : m_decisions) {
        if (waiting.timer)
            g_source_remove(waiting.timer);
        g_object_unref(waiting.decision);
    }
    gtk_widget_destroy(m_plug);
}

void BrowserWindow::Run()
{
    // Set before the loop starts: Quit does nothing while it is false, and Ask would not wait.
    m_running = true;
    webkit_web_view_load_uri(m_view, "about:blank");
    gtk_main();
}

void BrowserWindow::Quit()
{
    // Several paths can find the program gone, one after the other; the flag lets just the first
    // of them stop the main loop.
    if (m_running)
        gtk_main_quit();
    m_running = false;
}

bool BrowserWindow::Pull(int timeoutMs)
{
    bool alive = m_reader.ReadFrom(m_fd, timeoutMs);
    Message message;
    // One read may bring several messages, and all of them are queued here: the socket does not
    // wake the watch again for bytes already taken from it.
    while (m_reader.Next(message))
        m_waiting.push_back(std::move(message));
    return alive;
}

gboolean BrowserWindow::OnSocket(gint, GIOCondition, gpointer self)
{
    auto* window = static_cast<BrowserWindow*>(self);
    if (!window->Pull(0)) {
        // The return value removes the source, so its id is forgotten first; the destructor would
        // otherwise remove it a second time.
        window->m_watch = 0;
        window->Quit();
        return G_SOURCE_REMOVE;
    }
    window->HandleWaiting();
    return G_SOURCE_CONTINUE;
}

gboolean BrowserWindow::OnWaiting(gpointer self)
{
    static_cast<BrowserWindow*>(self)->HandleWaiting();
    return G_SOURCE_REMOVE;
}

void BrowserWindow::HandleWaiting()
{
    while (!m_waiting.empty()) {
        // Taken off the queue before it is handled: Print and the dialogs run the main loop inside
        // Handle, and OnSocket may then call HandleWaiting again, which must not meet the same
        // order twice. The local copy also keeps the order alive until Handle returns.
        Message order = std::move(m_waiting.front());
        m_waiting.pop_front();
        Handle(order);
    }
}

bool BrowserWindow::Tell(Kind kind, std::vector<std::string> fields, uint32_t id)
{
    const wire::Sent sent = wire::Send(m_fd, Message{kind, id, std::move(fields)});
    // Only a lost peer ends the browser. A message that is too large leaves the stream usable, so
    // the caller just learns that it did not go.
    if (sent == wire::Sent::PeerGone)
        Quit();
    return sent == wire::Sent::Whole;
}

// Waits by reading the socket directly, not by running the main loop, so no other signal or order
// is handled in between. The queue is searched before each read. If navigation 1 is open and a key
// asks as question 2, an Answer with id 1 stays queued for Handle and the one with id 2 ends the
// wait.
std::string BrowserWindow::Ask(Kind kind, std::vector<std::string> fields)
{
    const uint32_t id = m_nextQuestion++;
    Tell(kind, std::move(fields), id);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    std::string answer;
    for (bool found = false; !found && m_running;) {
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->kind == Kind::Answer && it->id == id) {
                answer = it->Field(0);
                m_waiting.erase(it);
                found = true;
                break;
            }
        }
        // Worked out anew each round, so messages that are not the answer do not lengthen the
        // wait: after 1000 ms of the 3000, the next read waits 2000 at most.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (found || left.count() <= 0)
            break;
        if (!Pull(static_cast<int>(left.count())))
            Quit();
    }
    // What was read during the wait has left the socket, so the watch would not fire for it; an
    // idle call handles it once the current signal handler has returned.
    if (!m_waiting.empty())
        g_idle_add(&BrowserWindow::OnWaiting, this);
    return answer;
}

void BrowserWindow::Handle(const Message& order)
{
    switch (order.kind) {
    case Kind::LoadUrl:
    case Kind::SetPage:
        // SendState reports this id, which tells the program which order a state belongs to. A new
        // id also drops an older load that still waits for the caches to empty.
        m_lastLoad = order.id;
        m_finished = false;
        if (order.kind == Kind::LoadUrl) {
            m_orderedUrl = order.Field(0);
            LoadUrl(order.Field(0), order.Flag(1));
        } else
            webkit_web_view_load_html(m_view, order.Field(0).c_str(), nullptr);
        break;
    case Kind::RunScript:
        // The length of -1 makes WebKit read up to the terminating zero. OnScriptDone takes over
        // the pair and frees it.
        webkit_web_view_evaluate_javascript(m_view, order.Field(0).c_str(), -1, nullptr, nullptr, nullptr,
                                            &BrowserWindow::OnScriptDone, new std::pair(this, order.id));
        break;
    case Kind::Print: Print(order); break;
    case Kind::PageSetup: PageSetup(order); break;
    case Kind::Answer: Answer(order); break;
    // The kinds that go from browser to program are ignored when they come in.
    default: break;
    }
}

void BrowserWindow::LoadUrl(const std::string& url, bool fromServer)
{
    if (!fromServer) {
        webkit_web_view_load_uri(m_view, url.c_str());
        return;
    }
    // Asked of the server again: WebKit's caches are emptied first (they
    // hold this browser's pages only), so what the page loads comes from
    // the server too; then the page loads, unless the program has ordered
    // another load meanwhile: the latest order wins.
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(m_view));
    // The time span of 0 clears entries of any age. The clear is asynchronous, so the order's id
    // travels along in PendingLoad.
    webkit_website_data_manager_clear(
        data, static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE), 0,
        nullptr,
        +[](GObject* manager, GAsyncResult* result, gpointer asked) {
            std::unique_ptr<PendingLoad> load(static_cast<PendingLoad*>(asked));
            webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
            // If order 7 waits here and order 8 comes meanwhile, m_lastLoad is 8 and load 7 is
            // dropped. An error of the clear is not looked at: the page loads all the same.
            if (load->window->m_lastLoad == load->order)
                load->window->LoadFromServer(load->url);
        },
        new PendingLoad{this, m_lastLoad, url});
}

void BrowserWindow::LoadFromServer(const std::string& url)
{
    // The request itself reads no cache: a copy that a cache still holds
    // or takes meanwhile (its writes outlast the clear) is not used.
    WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    // WebKit has headers to give for HTTP requests only; other URLs load without them.
    if (headers) {
        soup_message_headers_replace(headers, "Cache-Control", "no-cache");
        soup_message_headers_replace(headers, "Pragma", "no-cache");
    }
    webkit_web_view_load_request(m_view, request);
    g_object_unref(request);
}

// The program's word on a navigation it was asked about.
void BrowserWindow::Answer(const Message& answer)
{
    // The program's "1" means cancel, so it is turned round into whether to follow.
    Decide(answer.id, !answer.Flag(0));
}

void BrowserWindow::Decide(uint32_t id, bool follow)
{
    // An unknown id is normal: the timer may have decided already, or this is the late answer to a
    // question on which Ask gave up.
    auto it = m_decisions.find(id);
    if (it == m_decisions.end())
        return;
    // Copied out and erased before WebKit is told, so whatever that sets off no longer finds this
    // decision and it cannot be decided twice.
    const Decision waiting = it->second;
    m_decisions.erase(it);
    if (waiting.timer)
        g_source_remove(waiting.timer);
    if (follow)
        webkit_policy_decision_use(waiting.decision);
    else
        webkit_policy_decision_ignore(waiting.decision);
    g_object_unref(waiting.decision);
}

gboolean BrowserWindow::OnDecisionLate(gpointer data)
{
    auto* asked = static_cast<std::pair<BrowserWindow*, uint32_t>*>(data);
    BrowserWindow* window = asked->first;
    auto it = window->m_decisions.find(asked->second);
    if (it != window->m_decisions.end()) {
        // This timer is the one now running and ends by the return value; with 0 here Decide does
        // not remove it too. Its destroy function then frees the pair.
        it->second.timer = 0;
        window->Decide(asked->second, false);
    }
    return G_SOURCE_REMOVE;
}

void BrowserWindow::OnScriptDone(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<std::pair<BrowserWindow*, uint32_t>> asked(static_cast<std::pair<BrowserWindow*, uint32_t>*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    std::string text;
    // Without a value the script failed: the program gets "0" and an empty text, not the error's
    // message.
    if (value) {
        text = ResultOf(value);
        g_object_unref(value);
    }
    if (error)
        g_error_free(error);
    // A result too large for the wire fails the script, not the browser.
    if (!asked->first->Tell(Kind::ScriptDone, {wire::Flag(value != nullptr), text}, asked->second))
        asked->first->Tell(Kind::ScriptDone, {wire::Flag(false), {}}, asked->second);
}

void BrowserWindow::SendState()
{
    const gchar* uri = webkit_web_view_get_uri(m_view);
    // Both must agree: m_finished goes false as soon as a load is ordered, when WebKit may not be
    // loading yet, for instance while the caches empty.
    Tell(Kind::State, {uri ? uri : "", wire::Flag(m_finished && !webkit_web_view_is_loading(m_view)),
                       std::to_string(m_lastLoad)});
}

gboolean BrowserWindow::OnPolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self)
{
    auto* window = static_cast<BrowserWindow*>(self);
    // FALSE leaves the decision to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No window opens here: the program is told the URL and may do with it what it likes.
        window->Tell(Kind::NewWindow, {uri ? uri : ""});
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // The blank first page is the browser's own.
    if (!window->m_ready)
        return FALSE;
    // Kept until the program answers: its veto stops the navigation, and so
    // does its silence, but for a load it ordered itself.
    const uint32_t id = window->m_nextQuestion++;
    // The exemption from the timer serves one navigation. The URL is cleared whether it matched or
    // not, so a later click on the same address is timed like others.
    const bool ordered = uri && window->m_orderedUrl == uri;
    window->m_orderedUrl.clear();
    const guint timer = ordered ? 0
                                : g_timeout_add_full(G_PRIORITY_DEFAULT, kAnswerWaitMs, &BrowserWindow::OnDecisionLate,
                                                     new std::pair(window, id), [](gpointer asked) {
                                                         delete static_cast<std::pair<BrowserWindow*, uint32_t>*>(asked);
                                                     });
    // Returning TRUE without deciding holds the navigation open, which needs a reference of our
    // own; Decide gives it up.
    window->m_decisions[id] = {WEBKIT_POLICY_DECISION(g_object_ref(decision)), timer};
    window->m_finished = false;
    window->Tell(Kind::Navigating, {uri ? uri : ""}, id);
    return TRUE;
}

void BrowserWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
{
    auto* window = static_cast<BrowserWindow*>(self);
    if (event == WEBKIT_LOAD_STARTED)
        window->m_finished = false;
    if (event == WEBKIT_LOAD_FINISHED)
        window->m_finished = true;
    // Sent after m_finished is set, so the state of the finishing event can already say complete.
    // The first finish sends State, then Ready, and from then on OnPolicy asks the program.
    window->SendState();
    if (event == WEBKIT_LOAD_FINISHED && !window->m_ready) {
        window->m_ready = true;
        window->Tell(Kind::Ready, {});
    }
}

gboolean BrowserWindow::ShowFailure(const gchar* uri, WebLoadFailure why)
{
    m_finished = true;
    const std::string html = Ask(Kind::LoadFailed, {uri ? uri : "", std::to_string(static_cast<int>(why))});
    // With no page from the program, or no answer in time, FALSE leaves WebKit to show its own
    // error page.
    if (html.empty())
        return FALSE;
    // The failed address is passed as the content's URI, so the view goes on reporting it rather
    // than a blank one.
    webkit_web_view_load_alternate_html(m_view, html.c_str(), uri, nullptr);
    return TRUE;
}

gboolean BrowserWindow::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    auto* window = static_cast<BrowserWindow*>(self);
    // A stopped load shows no page and asks nothing, but it still counts as finished, or the state
    // would stay incomplete.
    if (IsCancellation(error)) {
        window->m_finished = true;
        return FALSE;
    }
    return window->ShowFailure(uri, LoadFailureOf(error));
}

gboolean BrowserWindow::OnCertificateFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                            gpointer self)
{
    return static_cast<BrowserWindow*>(self)->ShowFailure(uri, WebLoadFailure::Certificate);
}

gboolean BrowserWindow::OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self)
{
    UINT vk = VirtualKeyOf(key->keyval);
    // Keys without a code go straight to the page and spare the program a question. For the others
    // typing waits on the answer, and silence, being an empty text, lets the key through.
    if (!vk)
        return FALSE;
    return static_cast<BrowserWindow*>(self)->Ask(Kind::KeyDown, {std::to_string(vk),
                                                                  wire::Flag(key->state & GDK_CONTROL_MASK),
                                                                  wire::Flag(key->state & GDK_MOD1_MASK)}) == "1";
}

} // namespace ui

namespace ui {

namespace {

// Lives on Print's stack and is written by the signal handlers there.
struct PrintWait {
    bool done = false;
    bool failed = false;
};

constexpr int kPrintWaitMs = 60000;

} // namespace

void BrowserWindow::Print(const Message& order)
{
    // The setup starts at field 1 because field 0 holds the prompt flag; in PageSetup it starts at
    // 0.
    PrintPageSetup setup = wire::SetupOf(order, 1);
    WebKitPrintOperation* op = webkit_print_operation_new(m_view);
    GtkPageSetup* page = PageSetupToGtk(setup);
    GtkPrintSettings* settings = PrintSettingsOf(setup);
    webkit_print_operation_set_page_setup(op, page);
    webkit_print_operation_set_print_settings(op, settings);
    PrintWait wait;
    g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer w) {
                         static_cast<PrintWait*>(w)->done = true;
                     }), &wait);
    g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer w) {
                         static_cast<PrintWait*>(w)->failed = true;
                     }), &wait);
    bool started = true;
    if (order.Flag(0))
        started = webkit_print_operation_run_dialog(op, GTK_WINDOW(m_plug)) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
    else
        webkit_print_operation_print(op);
    if (started) {
        // Read back because the dialog may have changed it. After a cancelled dialog nothing
        // prints, so there is no wait and the setup returns as it came.
        PageSetupFromGtk(webkit_print_operation_get_page_setup(op), setup);
        // GLib's clock counts microseconds: 60000 ms times 1000 is 60000000.
        const gint64 end = g_get_monotonic_time() + kPrintWaitMs * 1000;
        // Printing goes on through the main loop, which therefore has to run here. The socket is
        // served too, so m_running turns false if the program goes away.
        while (!wait.done && m_running && g_get_monotonic_time() < end)
            g_main_context_iteration(nullptr, TRUE);
    }
    // After a timeout the operation may still emit its signals, and wait is gone once this method
    // returns.
    g_signal_handlers_disconnect_by_data(op, &wait);
    g_object_unref(settings);
    g_object_unref(page);
    g_object_unref(op);
    // WebKit emits "finished" after "failed" as well, so done alone does not mean success.
    std::vector<std::string> fields{wire::Flag(started && wait.done && !wait.failed)};
    wire::AppendSetup(fields, setup);
    Tell(Kind::PrintDone, std::move(fields), order.id);
}

void BrowserWindow::PageSetup(const Message& order)
{
    PrintPageSetup setup = wire::SetupOf(order, 0);
    GtkPageSetup* page = PageSetupToGtk(setup);
    GtkPrintSettings* settings = PrintSettingsOf(setup);
    // A cancelled dialog gives the setup it started with.
    GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(GTK_WINDOW(m_plug), page, settings);
    PageSetupFromGtk(chosen, setup);
    if (chosen)
        g_object_unref(chosen);
    g_object_unref(settings);
    g_object_unref(page);
    // The flag says that a setup came back, which holds for a cancelled dialog too.
    std::vector<std::string> fields{wire::Flag(chosen != nullptr)};
    wire::AppendSetup(fields, setup);
    Tell(Kind::PrintDone, std::move(fields), order.id);
}

} // namespace ui
