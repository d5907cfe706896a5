#include "platform/webview/WebView.h"

#include "platform/ui/WxWidgetOf.h"
#include "platform/webview/WebViewModule.h"

namespace ui {

namespace {

std::unique_ptr<WebView> failed(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return nullptr;
}

} // namespace

std::unique_ptr<WebView> WebView::Create(HWND window, WebViewEvents* events, std::string* why)
{
    wxWindow* host = WxWidgetOf(window);
    if (!host)
        return failed(why, "El navegador integrado necesita una ventana del programa.");
    WebViewModule& module = WebViewModule::Program();
    if (!module.Load())
        return failed(why, module.Error());
    std::unique_ptr<WebView> view(module.Factory()(host, events));
    if (!view)
        return failed(why, "El navegador integrado no está disponible: el sistema no tiene WebKitGTK.");
    return view;
}

} // namespace ui
