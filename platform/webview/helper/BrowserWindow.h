// The browser process's one window: a WebKit view in a plug that shows
// inside the program's window (XEmbed), ordered by the program over the
// socket it handed over, and asking it before navigations and keys.
#pragma once

#include "platform/webview/WebViewWire.h"

#include <map>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace ui {

class BrowserWindow {
public:
    BrowserWindow(int fd, unsigned long socketWindow);
    ~BrowserWindow();
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    // Shows the blank first page, tells the program and runs until the
    // program closes its end of the socket.
    void Run();

private:
    static gboolean OnSocket(gint fd, GIOCondition condition, gpointer self);
    static gboolean OnWaiting(gpointer self);
    static gboolean OnPolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static gboolean OnCertificateFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self);
    static void OnScriptDone(GObject* view, GAsyncResult* result, gpointer data);
    static gboolean OnDecisionLate(gpointer asked);

    // Reads what the program sent into m_waiting; false when it is gone.
    bool Pull(int timeoutMs);
    void HandleWaiting();
    void Handle(const wire::Message& order);
    void LoadUrl(const std::string& url, bool fromServer);
    // Loads the page with a request that reads no cache.
    void LoadFromServer(const std::string& url);
    void Answer(const wire::Message& answer);
    // Decides a navigation the program was asked about and forgets it.
    void Decide(uint32_t id, bool follow);
    // False when the message did not go (the program gone, or too large).
    bool Tell(wire::Kind kind, std::vector<std::string> fields, uint32_t id = 0);
    // Asks the program and waits (bounded) for its answer; orders that
    // come meanwhile wait for the loop. Empty when none came.
    std::string Ask(wire::Kind kind, std::vector<std::string> fields);
    void SendState();
    gboolean ShowFailure(const gchar* uri, WebLoadFailure why);
    void Print(const wire::Message& order);
    void PageSetup(const wire::Message& order);
    void Quit();

    int m_fd;
    wire::Reader m_reader;
    GtkWidget* m_plug;
    WebKitWebView* m_view;
    guint m_watch = 0;
    bool m_running = false;
    bool m_ready = false;
    bool m_finished = false;
    uint32_t m_lastLoad = 0;
    uint32_t m_nextQuestion = 1;
    // A navigation waiting for the program's word, and the timer that ends
    // the wait.
    struct Decision {
        WebKitPolicyDecision* decision;
        guint timer;
    };
    std::map<uint32_t, Decision> m_decisions;
    // The last load the program ordered: its navigation waits for the
    // program's word as long as that takes.
    std::string m_orderedUrl;
    // A load from the server waiting for the caches to empty: the order it
    // answers.
    struct PendingLoad {
        BrowserWindow* window;
        uint32_t order;
        std::string url;
    };
    std::deque<wire::Message> m_waiting;
};

} // namespace ui
