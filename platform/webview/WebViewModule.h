// The web browser's module (melodara-webview.so in the program folder),
// loaded the first time the program makes a browser: WebKit and the
// libraries it pulls in stay out of the program until a form shows a page.
// The module exports one function, the factory below, under kWebViewFactory.
#pragma once

#include "platform/webview/WebView.h"

#include <string>

class wxWindow;

namespace ui {

constexpr const char* kWebViewModuleFile = "melodara-webview.so";
constexpr const char* kWebViewFactory = "MelodaraCreateWebView";
// A browser over the whole client area of the toolkit window; null when
// the toolkit has no browser backend. The caller owns it.
using WebViewFactory = WebView* (*)(wxWindow* host, WebViewEvents* events);

class WebViewModule {
public:
    explicit WebViewModule(std::string path) : m_path(std::move(path)) {}
    WebViewModule(const WebViewModule&) = delete;
    WebViewModule& operator=(const WebViewModule&) = delete;

    // The module of the program folder, which WebView::Create uses.
    static WebViewModule& Program();

    // Loads the module and finds its factory on the first call, later calls
    // give the first answer. False, with the reason in Error(), when the
    // file is missing, does not load or lacks the factory. A loaded module
    // stays for the process: the toolkit keeps types it registered.
    bool Load();
    WebViewFactory Factory() const { return m_factory; }
    const std::string& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(const std::string& why);

    std::string m_path;
    bool m_tried = false;
    WebViewFactory m_factory = nullptr;
    std::string m_error;
};

} // namespace ui
