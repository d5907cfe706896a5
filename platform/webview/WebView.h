// An embedded web browser (WebKitGTK in a process of its own,
// melodara-webview, started the first time the program makes one) filling a
// window of the program. The window's owner hears of navigations, key
// presses and pages that ask for new windows before the browser acts on
// them.
#pragma once

#include "platform/ui/Messages.h"

#include <memory>
#include <string>

namespace ui {

// Why a page could not be loaded.
enum class WebLoadFailure { HostNotFound, CannotConnect, TimedOut, Certificate, Other };

class WebViewEvents {
public:
    virtual ~WebViewEvents() = default;
    // A navigation is about to start (also a link the user clicked): true
    // cancels it.
    virtual bool OnWebNavigating(const std::string& url) = 0;
    // A key press (virtual-key code, with Ctrl and Alt as held at that
    // moment) before the page sees it. True swallows it.
    virtual bool OnWebKeyDown(UINT virtualKey, bool ctrl, bool alt) = 0;
    // A page asks for a new window.
    virtual void OnWebNewWindow(const std::string& url) = 0;
    // A page could not be loaded (a cancelled load is no failure): the
    // HTML to show in its place, or empty for the browser's own page.
    virtual std::string OnWebLoadFailed(const std::string& /*url*/, WebLoadFailure /*why*/) { return {}; }
};

// Page setup of a print: paper by GTK name ("iso_a4", "na_letter", ...),
// margins in inches, an optional printer name and output file (PDF).
struct PrintPageSetup {
    bool landscape = false;
    std::string paper = "iso_a4";
    double marginTop = 0.75, marginBottom = 0.75, marginLeft = 0.75, marginRight = 0.75;
    std::string printer;
    std::string outputFile;
};

class WebView {
public:
    // The browser over the whole client area of the window, which must be
    // on the toolkit (a child window of the program); null when it cannot
    // be made, with the reason in why (when given): no such window, or the
    // browser's process missing, not starting or ending before its first
    // page (no WebKitGTK).
    static std::unique_ptr<WebView> Create(HWND window, WebViewEvents* events, std::string* why = nullptr);
    virtual ~WebView() = default;

    // Lets the toolkit and the browser run what is waiting (a load goes on
    // only while the toolkit runs).
    virtual void RunPendingWork() = 0;
    // Follows the window's client size.
    virtual void FitToWindow() = 0;
    // fromServer: the page is asked of the server again (its request says
    // "no-cache"), not read from the cache.
    virtual void LoadUrl(const std::string& url, bool fromServer) = 0;
    // Shows the HTML text as the document (no location of its own).
    virtual void SetPage(const std::string& html) = 0;
    virtual std::string GetCurrentUrl() const = 0;
    // The document has finished loading (the browser's complete state).
    virtual bool IsComplete() const = 0;
    // Runs a script in the page and waits for its result (the event loop
    // runs meanwhile). False when it failed.
    virtual bool RunScript(const std::string& script, std::string* result) = 0;
    // The print dialog (prompt) or a direct print, with the setup as its
    // start; the setup the user chose comes back in it. False when nothing
    // was printed (cancelled or failed).
    virtual bool Print(PrintPageSetup& setup, bool prompt) = 0;
    // The page-setup dialog; a cancelled one leaves the setup as it was.
    // False when it could not run.
    virtual bool PageSetup(PrintPageSetup& setup) = 0;
};

} // namespace ui
