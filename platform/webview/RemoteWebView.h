// The browser of the program: WebKit in the browser process
// (melodara-webview), shown in the host window through an embedded window
// and ordered over the socket pair. Every wait on the process is bounded;
// a process that dies leaves the window empty and the view inert.
#pragma once

#include "platform/ui/EmbeddedWindow.h"
#include "platform/webview/HelperProcess.h"
#include "platform/webview/WebView.h"
#include "platform/webview/WebViewWire.h"

#include <glib.h>

#include <functional>
#include <map>
#include <memory>

namespace ui {

class RemoteWebView : public WebView {
public:
    RemoteWebView(std::unique_ptr<EmbeddedWindow> window, WebViewEvents* events);
    ~RemoteWebView() override;

    // Starts the process at path and waits for its first page; false, with
    // the reason in why, when it does not come.
    bool Start(const std::string& path, std::string* why);
    // The browser process, while it runs (for those who watch it end).
    pid_t HelperPid() const { return m_helper.Pid(); }
    // The replies held: those of the requests that wait now.
    std::size_t HeldReplies() const { return m_replies.size(); }

    void RunPendingWork() override;
    void FitToWindow() override { m_window->FitToHost(); }
    void LoadUrl(const std::string& url, bool fromServer) override
    {
        Load(wire::Kind::LoadUrl, {url, wire::Flag(fromServer)});
    }
    void SetPage(const std::string& html) override { Load(wire::Kind::SetPage, {html}); }
    std::string GetCurrentUrl() const override { return m_url; }
    bool IsComplete() const override { return m_gone || (m_complete && m_stateLoad == m_loads); }
    bool RunScript(const std::string& script, std::string* result) override;
    bool Print(PrintPageSetup& setup, bool prompt) override;
    bool PageSetup(PrintPageSetup& setup) override;

private:
    static gboolean OnSocket(gint fd, GIOCondition condition, gpointer self);
    void Load(wire::Kind kind, std::vector<std::string> fields);
    // Reads and handles what the process sent (waiting at most timeoutMs).
    void Pump(int timeoutMs);
    void Dispatch(const wire::Message& message);
    // Sends the message; false when it did not go (the process gone, or
    // the message too large, which fails only this one).
    bool Post(const wire::Message& message);
    void Answer(uint32_t id, const std::string& value);
    // Runs the toolkit and the socket until done() or the process is gone,
    // at most timeoutMs.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);
    // Sends the order and waits for its reply.
    bool Request(wire::Kind kind, std::vector<std::string> fields, int timeoutMs, wire::Message* reply);
    void Stop();

    std::unique_ptr<EmbeddedWindow> m_window;
    WebViewEvents* m_events;
    HelperProcess m_helper;
    wire::Reader m_reader;
    guint m_watch = 0;
    bool m_ready = false;
    bool m_gone = false;
    std::string m_url;
    bool m_complete = false;
    uint32_t m_loads = 0;
    uint32_t m_stateLoad = 0;
    uint32_t m_nextRequest = 1;
    // The replies awaited, by request: empty until each comes.
    std::map<uint32_t, wire::Message> m_replies;
};

} // namespace ui
