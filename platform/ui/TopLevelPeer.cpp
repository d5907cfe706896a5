#include "platform/ui/WxPeer.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/ExtendedStyles.h"
#include "platform/ui/PaintedPeer.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/WxWidgetOf.h"

#include <wx/dialog.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace ui {

namespace {

// One colour channel (0 to 255) in the visual's pixel format.
unsigned long ChannelBits(unsigned value, guint32 mask, int shift, int precision)
{
    const unsigned long bits = precision >= 8 ? value << (precision - 8) : value >> (8 - precision);
    return (bits << shift) & mask;
}

unsigned long PixelOf(GdkVisual* visual, COLORREF colour)
{
    guint32 mask[3];
    int shift[3], precision[3];
    gdk_visual_get_red_pixel_details(visual, &mask[0], &shift[0], &precision[0]);
    gdk_visual_get_green_pixel_details(visual, &mask[1], &shift[1], &precision[1]);
    gdk_visual_get_blue_pixel_details(visual, &mask[2], &shift[2], &precision[2]);
    const unsigned value[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    unsigned long pixel = 0;
    for (int i = 0; i < 3; ++i)
        pixel |= ChannelBits(value[i], mask[i], shift[i], precision[i]);
    // A visual with alpha: opaque.
    if (gdk_visual_get_depth(visual) == 32)
        pixel |= ~static_cast<unsigned long>(mask[0] | mask[1] | mask[2]) & 0xFFFFFFFFUL;
    return pixel;
}

// What the X server shows of the window from its mapping until the program
// has painted it: the face colour. The toolkit leaves the X window without
// a background, so until its first paint, which waits for the message loop,
// the window shows black or what lay beneath it.
void GiveFaceBackground(GtkWidget* widget)
{
    gtk_widget_realize(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !GDK_IS_X11_WINDOW(window))
        return;
    XSetWindowBackground(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window),
                         PixelOf(gdk_window_get_visual(window), GetSysColor(COLOR_BTNFACE)));
}

// Top-level windows: the user and the window manager size and close them.
class TopLevelPeer : public PaintedPeer {
public:
    TopLevelPeer(HWND hwnd, wxDialog* dialog) : PaintedPeer(hwnd, dialog)
    {
        dialog->Bind(wxEVT_SIZE, [hwnd, dialog](wxSizeEvent&) {
            RECT r;
            GetWindowRect(hwnd, &r);
            wxSize c = dialog->GetClientSize();
            if (c.x != RectWidth(r) || c.y != RectHeight(r))
                PeerBoundsChanged(hwnd, RECT{r.left, r.top, r.left + c.x, r.top + c.y});
            // Not skipped: the toolkit would stretch a lone child over the
            // whole client area; the program places its controls itself.
        });
        // A dialog sees the keys of its controls first (a nonzero answer to
        // WM_KEYDOWN keeps them from the control), then the dialog manager
        // (Enter, Esc, mnemonics); Tab keeps the toolkit's traversal, which
        // follows the creation order too.
        dialog->SetEscapeId(wxID_NONE);
        dialog->Bind(wxEVT_CHAR_HOOK, [hwnd, dialog](wxKeyEvent& e) {
            const WPARAM key = VirtualKey(e.GetKeyCode());
            if (e.GetEventObject() != dialog && SendMessage(hwnd, WM_KEYDOWN, key, 0))
                return;
            MSG msg{WindowOfWidget(dynamic_cast<wxWindow*>(e.GetEventObject())), WM_KEYDOWN, key, 0, 0, {}};
            if (key != VK_TAB && IsWindow(hwnd) && GetWindowClass(hwnd) == "#32770" && IsDialogMessage(hwnd, &msg))
                return;
            e.Skip();
        });
        dialog->Bind(wxEVT_ACTIVATE, [hwnd](wxActivateEvent& e) {
            e.Skip();
            SendMessage(hwnd, WM_ACTIVATE, e.GetActive() ? WA_ACTIVE : WA_INACTIVE, 0);
        });
        dialog->Bind(wxEVT_MOVE, [hwnd, dialog](wxMoveEvent& e) {
            RECT r;
            GetWindowRect(hwnd, &r);
            wxPoint at = dialog->GetPosition();
            if (at.x != r.left || at.y != r.top)
                PeerBoundsChanged(hwnd, RECT{at.x, at.y, at.x + RectWidth(r), at.y + RectHeight(r)});
            e.Skip();
        });
        dialog->Bind(wxEVT_CLOSE_WINDOW, [hwnd](wxCloseEvent& e) {
            e.Veto();
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        });
    }
    void Show(bool show) override
    {
        if (show) {
            MINMAXINFO info{};
            SendMessage(m_hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
            if (info.ptMinTrackSize.x > 0 && info.ptMinTrackSize.y > 0)
                dialog()->SetMinClientSize(wxSize(info.ptMinTrackSize.x, info.ptMinTrackSize.y));
            GiveFaceBackground(m_widget->GetHandle());
        }
        if (!show && dialog()->IsModal()) {
            dialog()->EndModal(0);
            return;
        }
        m_widget->Show(show);
        // Without a window manager a position given before the window was
        // mapped is lost: it is given again, to the toolkit's window itself
        // (the toolkit's move does nothing for a position it holds already).
        // A window manager may place a drop-down over the middle of its
        // owner: it is moved back at once.
        RECT r;
        if (show && GetWindowRect(m_hwnd, &r)) {
            gtk_window_move(GTK_WINDOW(m_widget->GetHandle()), r.left, r.top);
            if (GetWindowLongPtr(m_hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)
                placeDropDown(r);
        }
    }
    bool RunModal() override
    {
        GiveFaceBackground(m_widget->GetHandle());
        dialog()->ShowModal();
        return true;
    }
    void EndModal() override
    {
        if (dialog()->IsModal())
            dialog()->EndModal(0);
    }
    int GetShowState() const override
    {
        return dialog()->IsIconized() ? SW_SHOWMINIMIZED : dialog()->IsMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    }
    void SetShowState(int command) override
    {
        if (command == SW_SHOWMINIMIZED || command == SW_MINIMIZE)
            dialog()->Iconize(true);
        else if (command == SW_SHOWMAXIMIZED)
            dialog()->Maximize(true);
        else if (dialog()->IsIconized() || dialog()->IsMaximized())
            dialog()->Restore();
    }
    void Raise() override { m_widget->Raise(); }
    void SetDecorated(bool on) override { gtk_window_set_decorated(GTK_WINDOW(m_widget->GetHandle()), on); }
    void BeginMoveDrag(POINT screen) override
    {
        gtk_window_begin_move_drag(GTK_WINDOW(m_widget->GetHandle()), 1, screen.x, screen.y, GDK_CURRENT_TIME);
    }

private:
    wxDialog* dialog() const { return static_cast<wxDialog*>(m_widget); }
    // A drop-down's place is in its owner's coordinates, whose origin is
    // that of the owner's frame; on the screen the owner's client area may
    // lie below a title bar the window manager adds.
    void placeDropDown(const RECT& r)
    {
        HWND owner = GetParent(m_hwnd);
        auto* ownerPeer = dynamic_cast<WxPeer*>(GetWindowPeer(owner));
        RECT o;
        wxPoint at(r.left, r.top);
        if (ownerPeer && GetWindowRect(owner, &o))
            at += ownerPeer->Widget()->ClientToScreen(wxPoint(0, 0)) - wxPoint(o.left, o.top);
        gtk_window_move(GTK_WINDOW(m_widget->GetHandle()), at.x, at.y);
    }
};

} // namespace

std::unique_ptr<WxPeer> MakeTopLevelPeer(HWND hwnd, wxDialog* dialog)
{
    return std::make_unique<TopLevelPeer>(hwnd, dialog);
}

} // namespace ui
