/*
 * Puts an up-down control on top of a wxSpinButton. MakeSpinPeer translates the style bits,
 * creates and restyles the widget, then wraps it in a peer that serves both directions: arrow
 * clicks become a question to the parent and then a buddy update, while UDM_ messages read or
 * change the widget. The peer keeps its own copy of the position, which must follow the widget's
 * value after each change, since the step sent to the parent is computed from it.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/SpinButton.h"

#include <wx/spinbutt.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Up-down controls on the toolkit's spin button: the parent is asked
// before a step (SpinStepAllowed); the buddy shows the position after it.
class SpinPeer : public ControlPeer<wxSpinButton> {
public:
    SpinPeer(HWND hwnd, wxSpinButton* s) : ControlPeer(hwnd, s)
    {
        auto step = [this](wxSpinEvent& e) {
            // The event carries the position the step would lead to, and m_pos is still the old
            // one: from 5 to 6 the parent sees position 5 and delta 1. A veto leaves both as they
            // were.
            if (!SpinStepAllowed(m_hwnd, m_pos, e.GetPosition() - m_pos))
                e.Veto();
        };
        s->Bind(wxEVT_SPIN_UP, step);
        s->Bind(wxEVT_SPIN_DOWN, step);
        // Comes after the up or down event, and only if that was not vetoed, so m_pos moves on
        // here and not in the question above.
        s->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
            m_pos = e.GetPosition();
            ShowSpinPosition(m_hwnd, m_buddy, m_pos);
        });
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        switch (message) {
        case UDM_SETRANGE32:
            // Ends given as 10 and 0 become the range 0 to 10. The ordering also keeps the clamp
            // in UDM_SETPOS32 valid, which needs low <= high.
            m_control->SetRange(std::min(int(wParam), int(lParam)), std::max(int(wParam), int(lParam)));
            // A new range can push the value to one of its ends, so it is read back.
            m_pos = m_control->GetValue();
            return 0;
        case UDM_GETRANGE32:
            *reinterpret_cast<int*>(wParam) = m_control->GetMin();
            *reinterpret_cast<int*>(lParam) = m_control->GetMax();
            return 0;
        case UDM_SETPOS32: {
            const int old = m_control->GetValue();
            // With a range of 0 to 10, a request for 15 sets 10, and the buddy shows 10.
            m_control->SetValue(std::clamp(int(lParam), m_control->GetMin(), m_control->GetMax()));
            m_pos = m_control->GetValue();
            ShowSpinPosition(m_hwnd, m_buddy, m_pos);
            return old;
        }
        case UDM_GETPOS32:
            return m_control->GetValue();
        case UDM_SETBUDDY:
            // Returns the buddy set before. UDM_GETBUDDY instead returns the one in effect, which
            // may come from UDS_AUTOBUDDY.
            return reinterpret_cast<LRESULT>(std::exchange(m_buddy, reinterpret_cast<HWND>(wParam)));
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(SpinBuddy(m_hwnd, m_buddy));
        }
        handled = false;
        return 0;
    }

private:
    HWND m_buddy = nullptr;
    int m_pos = 0; // the position before a step
};

// A spin button shows its arrows only, as small as they go: no number.
// The arrows are the toolkit's buttons, which need an editable entry.
void styleSpinButton(GtkWidget* widget)
{
    // Loaded once, on the first spin button, and added for the whole screen; the class added below
    // limits the rules to these widgets.
    static GtkCssProvider* css = [] {
        GtkCssProvider* provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(provider,
                                        "spinbutton.updown { min-width: 0; min-height: 0; padding: 0;"
                                        " font-size: 1px; color: transparent; caret-color: transparent;"
                                        " background: none; border: none; box-shadow: none; }"
                                        "spinbutton.updown entry { min-width: 0; min-height: 0; padding: 0;"
                                        " margin: 0; border: none; }"
                                        "spinbutton.updown button { min-width: 0; min-height: 0; padding: 0;"
                                        " margin: 0; }",
                                        -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return provider;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(widget), "updown");
    // Nothing is typed into it: the arrows step it.
    gtk_widget_set_can_focus(widget, FALSE);
}

} // namespace

std::unique_ptr<WxPeer> MakeSpinPeer(HWND hwnd, wxWindow* parent, const wxPoint& pos, const wxSize& size, DWORD style)
{
    // The buddy styles have no toolkit counterpart and are read from the window when needed.
    long s = ((style & UDS_HORZ) ? wxSP_HORIZONTAL : wxSP_VERTICAL) | ((style & UDS_WRAP) ? wxSP_WRAP : 0) |
             ((style & UDS_ARROWKEYS) ? wxSP_ARROW_KEYS : 0);
    auto* spin = new wxSpinButton(parent, wxID_ANY, pos, size, s);
    // The toolkit lays its arrows side by side unless told otherwise.
    gtk_orientable_set_orientation(GTK_ORIENTABLE(spin->GetHandle()),
                                   (style & UDS_HORZ) ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
    styleSpinButton(spin->GetHandle());
    return std::make_unique<SpinPeer>(hwnd, spin);
}

} // namespace ui
