#include "platform/ui/EmbeddedWindow.h"

#include "platform/ui/WxWidgetOf.h"

#include <wx/nativewin.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

namespace ui {

namespace {

class GtkEmbeddedWindow : public EmbeddedWindow {
public:
    explicit GtkEmbeddedWindow(wxWindow* host) : m_host(host)
    {
        GtkWidget* socket = gtk_socket_new();
        m_socket = GTK_SOCKET(socket);
        // A plug that goes (its process ended) leaves the socket empty in
        // place instead of destroying it under the toolkit.
        g_signal_connect(socket, "plug-removed", G_CALLBACK(+[](GtkSocket*, gpointer) { return TRUE; }), nullptr);
        m_window = new wxNativeWindow(host, wxID_ANY, socket);
        m_window->SetSize(host->GetClientSize());
        m_window->Show();
        gtk_widget_realize(socket);
    }
    ~GtkEmbeddedWindow() override
    {
        // The host may already be gone and have taken the window with it.
        if (m_window)
            m_window->Destroy();
    }

    unsigned long SocketId() const override { return m_window ? gtk_socket_get_id(m_socket) : 0; }
    bool HasPlug() const override { return m_window && gtk_socket_get_plug_window(m_socket) != nullptr; }
    void FitToHost() override
    {
        if (m_window && m_host)
            m_window->SetSize(m_host->GetClientSize());
    }

private:
    wxWeakRef<wxWindow> m_host;
    wxWeakRef<wxNativeWindow> m_window;
    GtkSocket* m_socket;
};

} // namespace

std::unique_ptr<EmbeddedWindow> EmbeddedWindow::Create(HWND host)
{
    wxWindow* widget = WxWidgetOf(host);
    if (!widget)
        return nullptr;
    return std::make_unique<GtkEmbeddedWindow>(widget);
}

} // namespace ui
