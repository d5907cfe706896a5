// The web browser's module: wxWebView on WebKitGTK behind the program's
// WebView interface. The program loads it the first time it makes a
// browser (see WebViewModule.h), so WebKit and its libraries stay out of
// the program until then.
#include "platform/webview/WebViewModule.h"

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/webview.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <type_traits>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace ui {

namespace {

constexpr long kPrintWaitMs = 60000;
constexpr long kStartWaitMs = 5000;

// The Windows virtual-key code of a key; 0 for keys the filter has no use
// for (modifiers alone among them).
UINT virtualKeyOf(guint keyval)
{
    guint upper = gdk_keyval_to_upper(keyval);
    if ((upper >= 'A' && upper <= 'Z') || (upper >= '0' && upper <= '9'))
        return upper;
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24)
        return VK_F1 + (keyval - GDK_KEY_F1);
    switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: return VK_NEXT;
    case GDK_KEY_Delete: return VK_DELETE;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_Tab: return VK_TAB;
    case GDK_KEY_Return: case GDK_KEY_KP_Enter: return VK_RETURN;
    default: return 0;
    }
}

GtkPageSetup* toGtk(const PrintPageSetup& setup)
{
    GtkPageSetup* page = gtk_page_setup_new();
    gtk_page_setup_set_orientation(page, setup.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                         : GTK_PAGE_ORIENTATION_PORTRAIT);
    GtkPaperSize* paper = gtk_paper_size_new(setup.paper.empty() ? nullptr : setup.paper.c_str());
    gtk_page_setup_set_paper_size(page, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_set_top_margin(page, setup.marginTop, GTK_UNIT_INCH);
    gtk_page_setup_set_bottom_margin(page, setup.marginBottom, GTK_UNIT_INCH);
    gtk_page_setup_set_left_margin(page, setup.marginLeft, GTK_UNIT_INCH);
    gtk_page_setup_set_right_margin(page, setup.marginRight, GTK_UNIT_INCH);
    return page;
}

void fromGtk(GtkPageSetup* page, PrintPageSetup& setup)
{
    if (!page)
        return;
    setup.landscape = gtk_page_setup_get_orientation(page) == GTK_PAGE_ORIENTATION_LANDSCAPE;
    setup.paper = gtk_paper_size_get_name(gtk_page_setup_get_paper_size(page));
    setup.marginTop = gtk_page_setup_get_top_margin(page, GTK_UNIT_INCH);
    setup.marginBottom = gtk_page_setup_get_bottom_margin(page, GTK_UNIT_INCH);
    setup.marginLeft = gtk_page_setup_get_left_margin(page, GTK_UNIT_INCH);
    setup.marginRight = gtk_page_setup_get_right_margin(page, GTK_UNIT_INCH);
}

GtkPrintSettings* settingsOf(const PrintPageSetup& setup)
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    if (!setup.printer.empty())
        gtk_print_settings_set_printer(settings, setup.printer.c_str());
    if (!setup.outputFile.empty()) {
        gchar* uri = g_filename_to_uri(setup.outputFile.c_str(), nullptr, nullptr);
        if (uri)
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    }
    return settings;
}

// Loads the program stopped itself (a navigation it vetoed among them).
bool IsCancellation(const GError* error)
{
    return error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
           (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// libsoup 2 reports transport failures as its HTTP error with these codes;
// newer versions pass GLib's own errors on.
enum SoupTransportStatus { kCantResolve = 2, kCantResolveProxy = 3, kCantConnect = 4, kCantConnectProxy = 5, kSslFailed = 6 };

WebLoadFailure FailureOf(const GError* error)
{
    if (error->domain == g_quark_from_static_string("soup-http-error-quark")) {
        switch (error->code) {
        case kCantResolve: case kCantResolveProxy: return WebLoadFailure::HostNotFound;
        case kCantConnect: case kCantConnectProxy: return WebLoadFailure::CannotConnect;
        case kSslFailed: return WebLoadFailure::Certificate;
        default: return WebLoadFailure::Other;
        }
    }
    if (error->domain == G_RESOLVER_ERROR)
        return WebLoadFailure::HostNotFound;
    if (error->domain == G_TLS_ERROR)
        return WebLoadFailure::Certificate;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE))
        return WebLoadFailure::CannotConnect;
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
        return WebLoadFailure::TimedOut;
    return WebLoadFailure::Other;
}

GtkWindow* toplevelOf(wxWindow* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget->GetHandle());
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

class WxWebView : public WebView {
public:
    WxWebView(wxWindow* host, WebViewEvents* events) : m_host(host), m_events(events)
    {
        m_view = wxWebView::New(host, wxID_ANY, wxString(), wxPoint(0, 0), host->GetClientSize());
        m_view->EnableContextMenu(false);
        m_view->Bind(wxEVT_WEBVIEW_NAVIGATING, [this](wxWebViewEvent& e) {
            m_complete = false;
            if (m_events && m_events->OnWebNavigating(e.GetURL().utf8_string()))
                e.Veto();
        });
        m_view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent&) { m_complete = true; });
        m_view->Bind(wxEVT_WEBVIEW_ERROR, [this](wxWebViewEvent&) { m_complete = true; });
        m_view->Bind(wxEVT_WEBVIEW_NEWWINDOW, [this](wxWebViewEvent& e) {
            if (m_events)
                m_events->OnWebNewWindow(e.GetURL().utf8_string());
        });
        // Ahead of WebKit's own key handling (the widget class's handler runs last).
        g_signal_connect(native(), "key-press-event", G_CALLBACK(&WxWebView::OnKeyPress), this);
        g_signal_connect(native(), "load-failed", G_CALLBACK(&WxWebView::OnLoadFailed), this);
        g_signal_connect(native(), "load-failed-with-tls-errors", G_CALLBACK(&WxWebView::OnCertificateFailed), this);
        // The browser starts with a blank page of its own: its end must not
        // count as the end of the first document the program loads.
        wxStopWatch watch;
        while (!m_complete && watch.Time() < kStartWaitMs) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }
    ~WxWebView() override
    {
        // The host window may already be gone and have taken the view with it.
        if (m_view)
            m_view->Destroy();
    }

    void RunPendingWork() override { wxTheApp->Yield(true); }
    void FitToWindow() override { m_view->SetSize(m_host->GetClientSize()); }
    void LoadUrl(const std::string& url) override
    {
        m_complete = false;
        m_view->LoadURL(wxString::FromUTF8(url));
    }
    void SetPage(const std::string& html) override
    {
        m_complete = false;
        m_view->SetPage(wxString::FromUTF8(html), wxString());
    }
    std::string GetCurrentUrl() const override { return m_view->GetCurrentURL().utf8_string(); }
    bool IsComplete() const override { return m_complete && !m_view->IsBusy(); }
    bool RunScript(const std::string& script, std::string* result) override
    {
        wxString out;
        bool ok = m_view->RunScript(wxString::FromUTF8(script), &out);
        if (result)
            *result = out.utf8_string();
        return ok;
    }
    bool Print(PrintPageSetup& setup, bool prompt) override;
    bool PageSetup(PrintPageSetup& setup) override;

private:
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* key, gpointer self)
    {
        auto* view = static_cast<WxWebView*>(self);
        UINT vk = virtualKeyOf(key->keyval);
        return vk && view->m_events &&
               view->m_events->OnWebKeyDown(vk, (key->state & GDK_CONTROL_MASK) != 0, (key->state & GDK_MOD1_MASK) != 0);
    }
    // The program's page in place of the browser's own: TRUE when shown.
    gboolean ShowFailure(WebKitWebView* view, const gchar* uri, WebLoadFailure why)
    {
        const std::string html = m_events ? m_events->OnWebLoadFailed(uri ? uri : "", why) : std::string();
        if (html.empty())
            return FALSE;
        webkit_web_view_load_alternate_html(view, html.c_str(), uri, nullptr);
        return TRUE;
    }
    static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
    {
        return !IsCancellation(error) && static_cast<WxWebView*>(self)->ShowFailure(view, uri, FailureOf(error));
    }
    static gboolean OnCertificateFailed(WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self)
    {
        return static_cast<WxWebView*>(self)->ShowFailure(view, uri, WebLoadFailure::Certificate);
    }
    WebKitWebView* native() const { return WEBKIT_WEB_VIEW(m_view->GetNativeBackend()); }

    wxWindow* m_host;
    WebViewEvents* m_events;
    wxWeakRef<wxWebView> m_view;
    bool m_complete = false;
};

struct PrintWait {
    bool done = false;
    bool failed = false;
};

bool WxWebView::Print(PrintPageSetup& setup, bool prompt)
{
    WebKitPrintOperation* op = webkit_print_operation_new(native());
    GtkPageSetup* page = toGtk(setup);
    GtkPrintSettings* settings = settingsOf(setup);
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
    if (prompt)
        started = webkit_print_operation_run_dialog(op, toplevelOf(m_view)) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
    else
        webkit_print_operation_print(op);
    if (started) {
        fromGtk(webkit_print_operation_get_page_setup(op), setup);
        wxStopWatch watch;
        while (!wait.done && watch.Time() < kPrintWaitMs) {
            wxTheApp->Yield(true);
            wxMilliSleep(5);
        }
    }
    g_signal_handlers_disconnect_by_data(op, &wait);
    g_object_unref(settings);
    g_object_unref(page);
    g_object_unref(op);
    return started && wait.done && !wait.failed;
}

bool WxWebView::PageSetup(PrintPageSetup& setup)
{
    GtkPageSetup* page = toGtk(setup);
    GtkPrintSettings* settings = settingsOf(setup);
    // A cancelled dialog gives the setup it started with.
    GtkPageSetup* chosen = gtk_print_run_page_setup_dialog(toplevelOf(m_view), page, settings);
    fromGtk(chosen, setup);
    if (chosen)
        g_object_unref(chosen);
    g_object_unref(settings);
    g_object_unref(page);
    return chosen != nullptr;
}

} // namespace

} // namespace ui

extern "C" __attribute__((visibility("default"))) ui::WebView* MelodaraCreateWebView(wxWindow* host,
                                                                                   ui::WebViewEvents* events)
{
    if (!host || !wxWebView::IsBackendAvailable(wxWebViewBackendDefault))
        return nullptr;
    return new ui::WxWebView(host, events);
}

static_assert(std::is_same_v<decltype(&MelodaraCreateWebView), ui::WebViewFactory>, "the loader's factory type");
