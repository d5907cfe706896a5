/*
 * Makes the browser for a window: embeds a host window, starts the helper process in it, and
 * returns null with a reason when either step fails.
 */
#include "platform/webview/WebView.h"

#include "platform/webview/RemoteWebView.h"

namespace ui {

std::unique_ptr<WebView> WebView::Create(HWND window, WebViewEvents* events, std::string* why)
{
    std::string reason;
    std::unique_ptr<EmbeddedWindow> host = EmbeddedWindow::Create(window);
    if (!host)
        reason = "El navegador integrado necesita una ventana del programa.";
    auto view = host ? std::make_unique<RemoteWebView>(std::move(host), events) : nullptr;
    if (view && !view->Start(HelperProcess::ProgramHelper(), &reason)) {
        reason = "El navegador integrado no está disponible: " + reason;
        view.reset();
    }
    // Written on success too, where it is empty and clears an older reason.
    if (why)
        *why = reason;
    return view;
}

} // namespace ui
