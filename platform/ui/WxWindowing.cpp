#include "platform/ui/WxWindowing.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/ControlColors.h"
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/ExtendedStyles.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListHeaderLook.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/ListViewPathCells.h"
#include "platform/ui/Region.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TitleBar.h"
#include "platform/ui/SpinButton.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxControlColors.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"
#include "platform/win/Sync.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/display.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/statline.h>
#include <wx/textctrl.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <strings.h>
#include <type_traits>

namespace {

bool sameClass(const std::string& a, const char* b)
{
    return ::strcasecmp(a.c_str(), b) == 0;
}

LPARAM pointParam(const wxPoint& p)
{
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

// The key and button flags of a mouse message.
WPARAM mouseFlags(const wxMouseEvent& e)
{
    return (e.LeftIsDown() ? MK_LBUTTON : 0) | (e.RightIsDown() ? MK_RBUTTON : 0) | (e.ShiftDown() ? MK_SHIFT : 0) |
           (e.ControlDown() ? MK_CONTROL : 0);
}

// The virtual-key code of a toolkit key code.
WPARAM virtualKey(int key)
{
    if (key >= WXK_F1 && key <= WXK_F24)
        return VK_F1 + static_cast<WPARAM>(key - WXK_F1);
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        return VK_NUMPAD0 + static_cast<WPARAM>(key - WXK_NUMPAD0);
    if (key >= 'a' && key <= 'z')
        return static_cast<WPARAM>(key - 'a' + 'A');
    switch (key) {
    case WXK_BACK: return VK_BACK;
    case WXK_TAB: return VK_TAB;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return VK_RETURN;
    case WXK_ESCAPE: return VK_ESCAPE;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return VK_PRIOR;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return VK_NEXT;
    case WXK_END: case WXK_NUMPAD_END: return VK_END;
    case WXK_HOME: case WXK_NUMPAD_HOME: return VK_HOME;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return VK_LEFT;
    case WXK_UP: case WXK_NUMPAD_UP: return VK_UP;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return VK_RIGHT;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return VK_DOWN;
    case WXK_DELETE: case WXK_NUMPAD_DELETE: return VK_DELETE;
    case WXK_BROWSER_BACK: return VK_BROWSER_BACK;
    case WXK_BROWSER_FORWARD: return VK_BROWSER_FORWARD;
    case WXK_BROWSER_SEARCH: return VK_BROWSER_SEARCH;
    case WXK_BROWSER_FAVORITES: return VK_BROWSER_FAVORITES;
    case WXK_VOLUME_MUTE: return VK_VOLUME_MUTE;
    case WXK_MEDIA_NEXT_TRACK: return VK_MEDIA_NEXT_TRACK;
    case WXK_MEDIA_PREV_TRACK: return VK_MEDIA_PREV_TRACK;
    case WXK_MEDIA_STOP: return VK_MEDIA_STOP;
    case WXK_MEDIA_PLAY_PAUSE: return VK_MEDIA_PLAY_PAUSE;
    default: return static_cast<WPARAM>(key);
    }
}

// Keys go to the window as WM_KEYDOWN first; a non-zero answer keeps them
// from the widget.
void sendKeys(HWND hwnd, wxWindow* widget)
{
    widget->Bind(wxEVT_KEY_DOWN, [hwnd](wxKeyEvent& e) {
        if (!SendMessage(hwnd, WM_KEYDOWN, virtualKey(e.GetKeyCode()), 0))
            e.Skip();
    });
}

// The parent paints a control's colours (WM_CTLCOLOR...): it asks again
// once the control's state changed.
void repaintUnder(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    RECT r;
    if (!parent || !GetWindowRect(hwnd, &r))
        return;
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
}

// The control is told first (the reflected OCM__BASE + WM_COMMAND), then
// its parent, unless the control's answer is nonzero.
void notifyParent(HWND hwnd, WORD code)
{
    WPARAM command = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code);
    if (SendMessage(hwnd, OCM__BASE + WM_COMMAND, command, reinterpret_cast<LPARAM>(hwnd)))
        return;
    HWND parent = IsWindow(hwnd) ? GetParent(hwnd) : nullptr;
    if (parent)
        SendMessage(parent, WM_COMMAND, command, reinterpret_cast<LPARAM>(hwnd));
}

// Common part of every peer: the widget and the handle it stands for.
class WxPeer : public WindowPeer {
public:
    // The widget keeps the handle it shows (WindowOfWidget).
    WxPeer(HWND hwnd, wxWindow* widget) : m_hwnd(hwnd), m_widget(widget) { widget->SetClientData(hwnd); }
    ~WxPeer() override
    {
        if (m_widget) {
            if (m_widget->HasCapture())
                m_widget->ReleaseMouse();
            m_widget->SetClientData(nullptr);
            m_widget->Destroy();
        }
        if (m_holder)
            m_holder->Destroy();
    }
    wxWindow* Widget() const { return m_widget; }

    // A child that stands alone goes into an undecorated frame of its own
    // (the toolkit's child widgets cannot be top-level windows).
    void Reparent(HWND newParent) override
    {
        wxWindow* parent = newParent ? WxWidgetOf(newParent) : nullptr;
        if (parent) {
            m_widget->Reparent(parent);
            if (m_holder)
                std::exchange(m_holder, nullptr)->Destroy();
        } else if (!m_widget->IsTopLevel() && !m_holder) {
            m_holder = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
            m_widget->Reparent(m_holder);
            m_holder->Show(m_widget->IsShown());
        }
    }

    void SetBounds(const RECT& r) override
    {
        if (m_holder) {
            m_holder->SetSize(r.left, r.top, RectWidth(r), RectHeight(r));
            m_widget->SetSize(0, 0, RectWidth(r), RectHeight(r));
        } else if (m_widget->IsTopLevel())
            m_widget->SetClientSize(RectWidth(r), RectHeight(r)), m_widget->Move(r.left, r.top);
        else
            m_widget->SetSize(r.left, r.top, RectWidth(r), RectHeight(r));
    }
    void Show(bool show) override
    {
        m_widget->Show(show);
        if (m_holder) {
            m_holder->Show(show);
            if (show)
                m_holder->Raise();
        }
    }
    void Enable(bool enable) override
    {
        m_widget->Enable(enable);
        repaintUnder(m_hwnd);
    }
    void SetText(const std::string& text) override { m_widget->SetLabel(WxText(text)); }
    bool GetText(std::string&) const override { return false; }
    void Invalidate(const RECT* r, bool) override
    {
        if (r)
            m_widget->RefreshRect(wxRect(r->left, r->top, RectWidth(*r), RectHeight(*r)));
        else
            m_widget->Refresh();
    }
    void Update() override { m_widget->Update(); }
    void SetFocus() override { m_widget->SetFocus(); }
    void SetFont(HFONT font) override
    {
        if (font)
            m_widget->SetFont(*reinterpret_cast<wxFont*>(font));
    }
    LRESULT ControlMessage(UINT, WPARAM, LPARAM, bool& handled) override
    {
        handled = false;
        return 0;
    }
    void Print(HDC, LPARAM) override {}
    // GTK wraps long tips itself; the width limit has no counterpart there.
    void SetToolTip(const std::string& text, int, int autoPopMs) override
    {
        if (text.empty()) {
            m_widget->UnsetToolTip();
            return;
        }
        wxToolTip::SetAutoPop(autoPopMs);
        m_widget->SetToolTip(WxText(text));
    }

protected:
    HWND m_hwnd;
    wxWindow* m_widget;
    wxFrame* m_holder = nullptr; // while a child stands alone
};

wxWindow* parentWidget(HWND hwnd)
{
    auto* peer = dynamic_cast<WxPeer*>(GetWindowPeer(GetParent(hwnd)));
    return peer ? peer->Widget() : nullptr;
}

// Windows of the program's own classes: painted and handled through messages.
class PaintedPeer : public WxPeer {
public:
    PaintedPeer(HWND hwnd, wxWindow* widget) : WxPeer(hwnd, widget)
    {
        widget->SetBackgroundStyle(wxBG_STYLE_PAINT);
        widget->Bind(wxEVT_PAINT, [hwnd, widget](wxPaintEvent&) {
            wxPaintDC dc(widget);
            HDC__ hdc{&dc, {0, 0}};
            SetPaintDC(hwnd, &hdc, true);
            SendMessage(hwnd, WM_PAINT, 0, 0);
            if (IsWindow(hwnd)) {
                PAINTSTRUCT ps;
                BeginPaint(hwnd, &ps); // erases when WM_PAINT did not begin painting
                SetPaintDC(hwnd, nullptr, false);
                PaintChildControlColors(hwnd, dc);
            }
        });
        auto mouse = [hwnd](UINT message) {
            return [hwnd, message](wxMouseEvent& e) {
                SendMessage(hwnd, message, mouseFlags(e), pointParam(e.GetPosition()));
                e.Skip();
            };
        };
        widget->Bind(wxEVT_MOTION, mouse(WM_MOUSEMOVE));
        widget->Bind(wxEVT_LEFT_DOWN, mouse(WM_LBUTTONDOWN));
        widget->Bind(wxEVT_LEFT_UP, mouse(WM_LBUTTONUP));
        widget->Bind(wxEVT_LEFT_DCLICK, mouse(WM_LBUTTONDBLCLK));
        widget->Bind(wxEVT_RIGHT_DOWN, mouse(WM_RBUTTONDOWN));
        widget->Bind(wxEVT_RIGHT_UP, [hwnd](wxMouseEvent& e) {
            SendMessage(hwnd, WM_RBUTTONUP, mouseFlags(e), pointParam(e.GetPosition()));
            // The screen point in the window records' coordinates.
            POINT at{e.GetPosition().x, e.GetPosition().y};
            if (IsWindow(hwnd) && ClientToScreen(hwnd, &at))
                SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
            e.Skip();
        });
        widget->Bind(wxEVT_LEAVE_WINDOW, mouse(WM_MOUSELEAVE));
        widget->Bind(wxEVT_MOUSEWHEEL, [hwnd](wxMouseEvent& e) {
            int delta = e.GetWheelRotation() * 120 / std::max(e.GetWheelDelta(), 1);
            SendMessage(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), pointParam(e.GetPosition()));
        });
        sendKeys(hwnd, widget);
        widget->Bind(wxEVT_KEY_UP, [hwnd](wxKeyEvent& e) {
            if (!SendMessage(hwnd, WM_KEYUP, virtualKey(e.GetKeyCode()), 0))
                e.Skip();
        });
        widget->Bind(wxEVT_SET_FOCUS, [hwnd](wxFocusEvent& e) {
            SendMessage(hwnd, WM_SETFOCUS, 0, 0);
            e.Skip();
        });
        widget->Bind(wxEVT_KILL_FOCUS, [hwnd](wxFocusEvent& e) {
            SendMessage(hwnd, WM_KILLFOCUS, 0, 0);
            e.Skip();
        });
        widget->Bind(wxEVT_MOUSE_CAPTURE_LOST, [hwnd](wxMouseCaptureLostEvent&) { CaptureTakenAway(hwnd); });
    }
    void SetCapture(bool on) override
    {
        if (on && !m_widget->HasCapture())
            m_widget->CaptureMouse();
        else if (!on && m_widget->HasCapture())
            m_widget->ReleaseMouse();
    }
};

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
            const WPARAM key = virtualKey(e.GetKeyCode());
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

template <class W>
class ControlPeer : public WxPeer {
public:
    ControlPeer(HWND hwnd, W* control) : WxPeer(hwnd, control), m_control(control) {}

protected:
    W* m_control;
};

// The toolkit's buttons also tell their window of presses, keys and focus
// changes (after the toolkit's own handling).
void forwardButtonInput(HWND hwnd, wxWindow* button)
{
    button->Bind(wxEVT_LEFT_DOWN, [hwnd](wxMouseEvent& e) {
        e.Skip();
        SendMessage(hwnd, WM_LBUTTONDOWN, 0, pointParam(e.GetPosition()));
    });
    button->Bind(wxEVT_KEY_DOWN, [hwnd](wxKeyEvent& e) {
        e.Skip();
        SendMessage(hwnd, WM_KEYDOWN, static_cast<WPARAM>(e.GetKeyCode()), 0);
    });
    button->Bind(wxEVT_SET_FOCUS, [hwnd](wxFocusEvent& e) {
        e.Skip();
        SendMessage(hwnd, WM_SETFOCUS, 0, 0);
    });
    button->Bind(wxEVT_KILL_FOCUS, [hwnd](wxFocusEvent& e) {
        e.Skip();
        SendMessage(hwnd, WM_KILLFOCUS, 0, 0);
    });
}

class ButtonPeer : public ControlPeer<wxButton> {
public:
    ButtonPeer(HWND hwnd, wxButton* b) : ControlPeer(hwnd, b)
    {
        b->Bind(wxEVT_BUTTON, [hwnd](wxCommandEvent&) { notifyParent(hwnd, BN_CLICKED); });
        forwardButtonInput(hwnd, b);
    }
    LRESULT ControlMessage(UINT message, WPARAM, LPARAM, bool& handled) override
    {
        handled = message == BM_CLICK;
        if (handled)
            notifyParent(m_hwnd, BN_CLICKED);
        return 0;
    }
};

// Owner-drawn buttons (BS_OWNERDRAW): focus, keys and mouse as a push
// button has them; the look is the owner's, asked for with WM_DRAWITEM.
class OwnerDrawnButton : public wxWindow {
public:
    OwnerDrawnButton(wxWindow* parent, const wxPoint& pos, const wxSize& size)
        : wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
    }
    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
    bool AcceptsFocusFromKeyboard() const override { return AcceptsFocus(); }
};

class OwnerDrawButtonPeer : public WxPeer {
public:
    OwnerDrawButtonPeer(HWND hwnd, OwnerDrawnButton* b) : WxPeer(hwnd, b)
    {
        b->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
        b->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            if (!OnShape(e.GetPosition())) {
                e.Skip();
                return;
            }
            m_pressed = true;
            if (!m_widget->HasCapture())
                m_widget->CaptureMouse();
            m_widget->SetFocus();
            m_widget->Refresh();
            Forward(WM_LBUTTONDOWN, e);
        });
        b->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
            m_pressed = true;
            m_widget->Refresh();
            Forward(WM_LBUTTONDOWN, e);
        });
        b->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            if (m_widget->HasCapture())
                m_widget->ReleaseMouse();
            bool click = m_pressed && Inside(e.GetPosition());
            m_pressed = false;
            m_widget->Refresh();
            Forward(WM_LBUTTONUP, e);
            if (click)
                Click();
        });
        b->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { Forward(WM_MOUSEMOVE, e); });
        b->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) { Forward(WM_MOUSELEAVE, e); });
        b->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
            m_pressed = false;
            m_widget->Refresh();
        });
        b->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { m_widget->Refresh(), e.Skip(); });
        b->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { m_widget->Refresh(), e.Skip(); });
        b->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            int key = e.GetKeyCode();
            if (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
                Click();
            else if (!SendMessage(m_hwnd, WM_KEYDOWN, static_cast<WPARAM>(key), 0))
                e.Skip();
        });
    }
    void SetText(const std::string&) override { m_widget->Refresh(); }
    LRESULT ControlMessage(UINT message, WPARAM, LPARAM, bool& handled) override
    {
        handled = message == BM_CLICK;
        if (handled)
            Click();
        return 0;
    }

private:
    bool Inside(const wxPoint& p) const { return wxRect(m_widget->GetClientSize()).Contains(p) && OnShape(p); }
    // Child windows are not cut to their region on screen: a press outside
    // it does not reach the button.
    bool OnShape(const wxPoint& p) const
    {
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        bool on = GetWindowRgn(m_hwnd, shape) == RGN_ERROR || PtInRegion(shape, p.x, p.y);
        DeleteObject(shape);
        return on;
    }
    void Forward(UINT message, wxMouseEvent& e)
    {
        SendMessage(m_hwnd, message, 0, pointParam(e.GetPosition()));
        e.Skip();
    }
    UINT State() const
    {
        UINT state = 0;
        if (m_pressed)
            state |= ODS_SELECTED;
        if (!m_widget->IsEnabled())
            state |= ODS_DISABLED;
        if (m_widget->HasFocus())
            state |= ODS_FOCUS;
        return state;
    }
    void Paint()
    {
        wxPaintDC dc(m_widget);
        HDC__ hdc{&dc, {0, 0}};
        wxSize size = m_widget->GetClientSize();
        UINT id = static_cast<UINT>(GetDlgCtrlID(m_hwnd));
        DRAWITEMSTRUCT item{ODT_BUTTON, id, 0, ODA_DRAWENTIRE, State(), m_hwnd, &hdc, RECT{0, 0, size.x, size.y}, 0};
        if (HWND parent = GetParent(m_hwnd))
            SendMessage(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&item));
    }
    // The click may close the dialog and destroy this widget, which the
    // toolkit still uses while its handler runs: it is told afterwards.
    void Click()
    {
        HWND hwnd = m_hwnd;
        m_widget->CallAfter([hwnd] {
            if (IsWindow(hwnd))
                notifyParent(hwnd, BN_CLICKED);
        });
    }

    bool m_pressed = false;
};

// Check boxes and radio buttons answer BM_GETCHECK / BM_SETCHECK.
template <class W>
class CheckPeer : public ControlPeer<W> {
public:
    CheckPeer(HWND hwnd, W* c, const wxEventTypeTag<wxCommandEvent>& type) : ControlPeer<W>(hwnd, c)
    {
        c->Bind(type, [hwnd](wxCommandEvent&) { notifyParent(hwnd, BN_CLICKED); });
        forwardButtonInput(hwnd, c);
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM, bool& handled) override
    {
        handled = message == BM_GETCHECK || message == BM_SETCHECK || message == BM_CLICK;
        if (message == BM_GETCHECK)
            return this->m_control->GetValue() ? BST_CHECKED : BST_UNCHECKED;
        if (message == BM_SETCHECK)
            this->m_control->SetValue(wParam == BST_CHECKED);
        if (message == BM_CLICK) {
            // A radio button is checked by its click; a check box changes.
            this->m_control->SetValue(std::is_same_v<W, wxRadioButton> || !this->m_control->GetValue());
            notifyParent(this->m_hwnd, BN_CLICKED);
        }
        return 0;
    }
};

class EditPeer : public ControlPeer<wxTextCtrl> {
public:
    EditPeer(HWND hwnd, wxTextCtrl* t) : ControlPeer(hwnd, t)
    {
        t->Bind(wxEVT_TEXT, [hwnd](wxCommandEvent&) { notifyParent(hwnd, EN_CHANGE); });
        sendKeys(hwnd, t);
    }
    void SetText(const std::string& text) override { m_control->ChangeValue(WxText(text)); }
    bool GetText(std::string& text) const override
    {
        text = m_control->GetValue().utf8_string();
        return true;
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        if (message == EM_LIMITTEXT) {
            handled = true;
            m_control->SetMaxLength(static_cast<unsigned long>(wParam));
            return 0;
        }
        if (message == EM_GETSEL || message == EM_SETSEL)
            return Selection(message, wParam, lParam, handled);
        handled = message == EM_SETREADONLY;
        if (handled) {
            m_control->SetEditable(!wParam);
            DWORD style = static_cast<DWORD>(GetWindowLongPtr(m_hwnd, GWL_STYLE));
            SetWindowLongPtr(m_hwnd, GWL_STYLE, wParam ? (style | ES_READONLY) : (style & ~ES_READONLY));
            repaintUnder(m_hwnd);
            return TRUE;
        }
        return 0;
    }

private:
    // EM_GETSEL fills the DWORDs at wParam and lParam (when given) with the
    // selection's start and end in characters; EM_SETSEL selects wParam to
    // lParam.
    LRESULT Selection(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
    {
        handled = true;
        if (message == EM_SETSEL) {
            m_control->SetSelection(static_cast<long>(wParam), static_cast<long>(lParam));
            return 0;
        }
        long from = 0, to = 0;
        m_control->GetSelection(&from, &to);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
        return static_cast<LRESULT>((static_cast<DWORD>(to) << 16) | (static_cast<DWORD>(from) & 0xFFFF));
    }
};

// Combo boxes and list boxes: a list of strings with a selection.
template <class W>
class ItemsPeer : public ControlPeer<W> {
public:
    ItemsPeer(HWND hwnd, W* c, const wxEventTypeTag<wxCommandEvent>& type, UINT first) : ControlPeer<W>(hwnd, c), m_first(first)
    {
        c->Bind(type, [hwnd](wxCommandEvent&) { notifyParent(hwnd, CBN_SELCHANGE); });
    }
    // An editable combo box's text is its edit field's.
    void SetText(const std::string& text) override
    {
        if constexpr (std::is_same_v<W, wxComboBox>)
            this->m_control->ChangeValue(WxText(text));
        else
            WxPeer::SetText(text);
    }
    bool GetText(std::string& text) const override
    {
        if constexpr (std::is_same_v<W, wxComboBox>)
            text = this->m_control->GetValue().utf8_string();
        return std::is_same_v<W, wxComboBox>;
    }
    // A combo box's template height includes its drop-down list; the box
    // itself keeps the height it needs.
    void SetBounds(const RECT& r) override
    {
        if (m_first != CB_ADDSTRING)
            return WxPeer::SetBounds(r);
        this->m_widget->SetSize(r.left, r.top, RectWidth(r), this->m_widget->GetBestSize().y);
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        bool combo = m_first == CB_ADDSTRING;
        if (message == (combo ? CB_ADDSTRING : LB_ADDSTRING))
            return this->m_control->Append(WxText(reinterpret_cast<const char*>(lParam)));
        if (message == (combo ? CB_RESETCONTENT : LB_RESETCONTENT)) {
            this->m_control->Clear();
            return 0;
        }
        if (message == (combo ? CB_GETCOUNT : LB_GETCOUNT))
            return this->m_control->GetCount();
        if (message == (combo ? CB_GETCURSEL : LB_GETCURSEL))
            return this->m_control->GetSelection();
        if (message == (combo ? CB_SETCURSEL : LB_SETCURSEL)) {
            this->m_control->SetSelection(static_cast<int>(wParam));
            return static_cast<LRESULT>(wParam);
        }
        if (combo)
            return EditItems(message, wParam, lParam, handled);
        handled = false;
        return 0;
    }

private:
    // Inserting, deleting and reading single entries of a combo box; an
    // index out of range answers CB_ERR, as the system's combo box does.
    LRESULT EditItems(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
    {
        auto& items = *this->m_control;
        int count = static_cast<int>(items.GetCount());
        int index = static_cast<int>(wParam);
        bool inside = index >= 0 && index < count;
        if (message == CB_INSERTSTRING) {
            if (index > count)
                return CB_ERR;
            wxString text = WxText(reinterpret_cast<const char*>(lParam));
            return index < 0 ? items.Append(text) : items.Insert(text, static_cast<unsigned>(index));
        }
        if (message == CB_DELETESTRING) {
            if (!inside)
                return CB_ERR;
            items.Delete(static_cast<unsigned>(index));
            return count - 1;
        }
        if (message == CB_GETLBTEXTLEN || message == CB_GETLBTEXT) {
            if (!inside)
                return CB_ERR;
            std::string text = items.GetString(static_cast<unsigned>(index)).utf8_string();
            if (message == CB_GETLBTEXT)
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        if (message == CB_GETITEMDATA || message == CB_SETITEMDATA) {
            if (!inside)
                return CB_ERR;
            if (message == CB_GETITEMDATA)
                return reinterpret_cast<LRESULT>(items.GetClientData(static_cast<unsigned>(index)));
            items.SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(lParam));
            return TRUE;
        }
        handled = false;
        return 0;
    }

    UINT m_first;
};

wxImageList* toWxImageList(HIMAGELIST list)
{
    SIZE size = ImageList_GetIconSize(list);
    auto* images = new wxImageList(size.cx, size.cy, true, ImageList_GetImageCount(list));
    for (int i = 0; i < ImageList_GetImageCount(list); ++i) {
        images->Add(wxBitmap(WxImageOf(ImageList_GetImage(list, i))));
    }
    return images;
}

wxListColumnFormat columnFormat(const LVCOLUMNA& col)
{
    if (!(col.mask & LVCF_FMT))
        return wxLIST_FORMAT_LEFT;
    int align = col.fmt & 3;
    return align == LVCFMT_CENTER ? wxLIST_FORMAT_CENTRE : align == LVCFMT_RIGHT ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT;
}

// The list tells of keys as characters: a letter with Ctrl comes as its
// control character (1 for Ctrl+A); the virtual key is the letter's.
WPARAM listKey(int code, bool ctrl)
{
    if (code >= 1 && code <= 26 && ctrl)
        return static_cast<WPARAM>('A' + code - 1);
    return virtualKey(code);
}

class ListViewPeer : public ControlPeer<wxListCtrl> {
public:
    ListViewPeer(HWND hwnd, wxListCtrl* list) : ControlPeer(hwnd, list)
    {
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [hwnd](wxListEvent& e) {
            NMLISTVIEW info{header(hwnd, LVN_ITEMACTIVATE), static_cast<int>(e.GetIndex()), 0, 0, 0, 0, {}, 0};
            tellParent(hwnd, info.hdr);
        });
        // The list hands its keys up first: the modifiers are those of the
        // key's own event (the keyboard may have changed meanwhile).
        list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            m_ctrlHeld = e.ControlDown();
            e.Skip();
        });
        list->Bind(wxEVT_LIST_KEY_DOWN, [this, hwnd](wxListEvent& e) {
            NMLVKEYDOWN info{header(hwnd, LVN_KEYDOWN), static_cast<WORD>(listKey(e.GetKeyCode(), m_ctrlHeld)),
                             m_ctrlHeld ? LVKF_CONTROL : 0u};
            tellParent(hwnd, info.hdr);
            e.Skip();
        });
        list->Bind(wxEVT_LIST_BEGIN_DRAG, [hwnd](wxListEvent& e) {
            NMLISTVIEW info{header(hwnd, LVN_BEGINDRAG), static_cast<int>(e.GetIndex()), 0, 0, 0, 0,
                            POINT{e.GetPoint().x, e.GetPoint().y}, 0};
            tellParent(hwnd, info.hdr);
        });
        list->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [hwnd](wxListEvent&) {
            NMHDR info = header(hwnd, NM_RCLICK);
            tellParent(hwnd, info);
        });
        list->Bind(wxEVT_LIST_COL_END_DRAG, [this](wxListEvent& e) {
            e.Skip();
            m_control->CallAfter([this, column = e.GetColumn()] { showPathColumn(column); });
        });
        if (wxWindow* rows = rowsWindow(list))
            rows->Bind(wxEVT_MOTION, [this, rows](wxMouseEvent& e) {
                e.Skip();
                if (m_infoTips)
                    showCellTip(rows, e.GetPosition());
            });
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        switch (message) {
        case LVM_GETCOLUMNWIDTH:
            return m_control->GetColumnWidth(static_cast<int>(wParam));
        case LVM_SETCOLUMNWIDTH: {
            bool set = m_control->SetColumnWidth(static_cast<int>(wParam), static_cast<int>(LOWORD(static_cast<DWORD>(lParam))));
            showPathColumn(static_cast<int>(wParam));
            return set;
        }
        case HDM_GETITEMCOUNT:
            return m_control->GetColumnCount();
        case LVM_GETITEMCOUNT:
            return m_control->GetItemCount();
        case LVM_INSERTCOLUMNA: {
            auto* col = reinterpret_cast<const LVCOLUMNA*>(lParam);
            long column = m_control->InsertColumn(static_cast<long>(wParam),
                                                  WxText(col->pszText ? col->pszText : ""),
                                                  columnFormat(*col), col->cx);
            if (column >= 0 && (col->mask & LVCF_FMT) && (col->fmt & LVCFMT_PATH_ELLIPSIS))
                m_paths.AddColumn(static_cast<int>(column));
            return column;
        }
        case LVM_INSERTITEMA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            std::string text = item->pszText ? item->pszText : "";
            long row = (item->mask & LVIF_IMAGE) ? m_control->InsertItem(item->iItem, wxString(), item->iImage)
                                                 : m_control->InsertItem(item->iItem, wxString());
            if (row >= 0) {
                m_paths.InsertRow(static_cast<int>(row));
                setCellText(row, 0, text);
            }
            return row;
        }
        case LVM_SETITEMTEXTA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            setCellText(static_cast<long>(wParam), item->iSubItem, item->pszText ? item->pszText : "");
            return TRUE;
        }
        case LVM_SETITEMA: {
            auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            return (item->mask & LVIF_IMAGE) && m_control->SetItemImage(item->iItem, item->iImage);
        }
        case LVM_DELETEALLITEMS:
            m_paths.Clear();
            return m_control->DeleteAllItems();
        case LVM_DELETEITEM: {
            long row = static_cast<long>(wParam);
            if (row >= m_control->GetItemCount() || !m_control->DeleteItem(row))
                return FALSE;
            m_paths.DeleteRow(static_cast<int>(row));
            return TRUE;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
            if (!wParam || (wParam & LVS_EX_GRIDLINES))
                m_control->SetSingleStyle(wxLC_HRULES | wxLC_VRULES, (lParam & LVS_EX_GRIDLINES) != 0);
            if (!wParam || (wParam & LVS_EX_INFOTIP))
                m_infoTips = (lParam & LVS_EX_INFOTIP) != 0;
            return 0;
        case LVM_GETITEMTEXTA:
            return getItemText(static_cast<long>(wParam), *reinterpret_cast<LVITEMA*>(lParam));
        case LVM_GETITEMA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            wxListItem info;
            info.SetId(item->iItem);
            info.SetMask(wxLIST_MASK_IMAGE);
            if (!m_control->GetItem(info))
                return FALSE;
            item->iImage = info.GetImage();
            return TRUE;
        }
        case LVM_SETIMAGELIST:
            if (wParam != LVSIL_SMALL)
                return 0;
            m_control->AssignImageList(toWxImageList(reinterpret_cast<HIMAGELIST>(lParam)), wxIMAGE_LIST_SMALL);
            return 0;
        case LVM_SETBKCOLOR:
            m_control->SetBackgroundColour(WxColour(static_cast<COLORREF>(lParam)));
            return TRUE;
        case LVM_GETSTRINGWIDTHA:
            return m_control->GetTextExtent(WxText(reinterpret_cast<const char*>(lParam))).x;
        case LVM_ENSUREVISIBLE:
            return ensureVisible(static_cast<long>(wParam));
        case LVM_GETTOPINDEX:
            return m_control->GetTopItem();
        case LVM_GETCOUNTPERPAGE:
            return m_control->GetCountPerPage();
        case LVM_SETITEMSTATE:
            return setItemState(static_cast<long>(wParam), *reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_GETITEMSTATE:
            return fromWxState(m_control->GetItemState(static_cast<long>(wParam), toWxState(static_cast<UINT>(lParam))));
        case LVM_GETNEXTITEM:
            return m_control->GetNextItem(static_cast<long>(wParam), wxLIST_NEXT_ALL,
                                          (lParam & LVNI_SELECTED) ? wxLIST_STATE_SELECTED : wxLIST_STATE_DONTCARE);
        case LVM_GETSELECTEDCOUNT:
            return m_control->GetSelectedItemCount();
        case LVM_GETITEMRECT: {
            wxRect r;
            if (!m_control->GetItemRect(static_cast<long>(wParam), r, wxLIST_RECT_BOUNDS))
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) = RECT{r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
            return TRUE;
        }
        }
        handled = false;
        return 0;
    }

private:
    bool m_ctrlHeld = false;
    bool m_infoTips = false;
    ListViewPathCells m_paths;
    // The cell under the pointer, its tip shown.
    std::pair<long, long> m_tipCell{-1, -1};

    // The list's own window of the rows, under its header: the tallest child.
    static wxWindow* rowsWindow(wxListCtrl* list)
    {
        wxWindow* rows = nullptr;
        for (wxWindow* child : list->GetChildren())
            if (!rows || child->GetSize().y > rows->GetSize().y)
                rows = child;
        return rows;
    }
    // A path column's cells show as they fit the column; the others as given.
    void setCellText(long row, int column, const std::string& text)
    {
        if (!m_paths.IsPathColumn(column)) {
            m_control->SetItem(row, column, WxText(text));
            return;
        }
        m_paths.SetText(static_cast<int>(row), column, text);
        m_control->SetItem(row, column, WxText(shownPath(row, column)));
    }
    std::string shownPath(long row, int column) const
    {
        // The toolkit draws a cell's text inside a margin of its own.
        constexpr int kTextMargin = 12;
        auto measure = [this](const std::string& t) { return m_control->GetTextExtent(WxText(t)).x; };
        return m_paths.Shown(static_cast<int>(row), column, m_control->GetColumnWidth(column) - kTextMargin, measure);
    }
    void showPathColumn(int column)
    {
        if (!m_paths.IsPathColumn(column))
            return;
        for (long row = 0; row < m_control->GetItemCount(); ++row)
            m_control->SetItem(row, column, WxText(shownPath(row, column)));
    }
    // The whole text of a cell shown shortened, else empty.
    std::string cutText(long row, int column) const
    {
        if (m_paths.IsPathColumn(column)) {
            std::string whole = m_paths.Text(static_cast<int>(row), column);
            return shownPath(row, column) == whole ? std::string() : whole;
        }
        wxString text = m_control->GetItemText(row, column);
        return m_control->GetTextExtent(text).x + 12 > m_control->GetColumnWidth(column) ? text.utf8_string()
                                                                                         : std::string();
    }
    // The tip of the cell under the pointer: its whole text, or what the
    // parent makes of it (LVN_GETINFOTIPA).
    void showCellTip(wxWindow* rows, wxPoint at)
    {
        int flags = 0;
        long row = m_control->HitTest(at, flags);
        long column = -1;
        wxRect r;
        for (int c = 0; row >= 0 && c < m_control->GetColumnCount() && column < 0; ++c)
            if (m_control->GetSubItemRect(row, c, r) && at.x >= r.GetLeft() && at.x <= r.GetRight())
                column = c;
        std::pair<long, long> cell{row, column};
        if (cell == m_tipCell)
            return;
        m_tipCell = cell;
        std::string tip;
        if (row >= 0 && column >= 0) {
            char text[1024] = {};
            cutText(row, static_cast<int>(column)).copy(text, sizeof text - 1);
            NMLVGETINFOTIPA info{header(m_hwnd, LVN_GETINFOTIPA), 0, text, static_cast<int>(sizeof text),
                                 static_cast<int>(row), static_cast<int>(column), 0};
            tellParent(m_hwnd, info.hdr);
            text[sizeof text - 1] = '\0';
            tip = text;
        }
        if (tip.empty()) {
            rows->UnsetToolTip();
            return;
        }
        wxToolTip::SetAutoPop(10000);
        rows->SetToolTip(WxText(tip));
    }
    static NMHDR header(HWND hwnd, UINT code) { return NMHDR{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code}; }
    static void tellParent(HWND hwnd, NMHDR& info)
    {
        if (HWND parent = GetParent(hwnd))
            SendMessage(parent, WM_NOTIFY, info.idFrom, reinterpret_cast<LPARAM>(&info));
    }
    static long toWxState(UINT state)
    {
        return ((state & LVIS_SELECTED) ? wxLIST_STATE_SELECTED : 0) | ((state & LVIS_FOCUSED) ? wxLIST_STATE_FOCUSED : 0);
    }
    static UINT fromWxState(long state)
    {
        return ((state & wxLIST_STATE_SELECTED) ? LVIS_SELECTED : 0) | ((state & wxLIST_STATE_FOCUSED) ? LVIS_FOCUSED : 0);
    }
    BOOL setItemState(long row, const LVITEMA& item)
    {
        if (row >= m_control->GetItemCount() || row < -1)
            return FALSE;
        long first = row < 0 ? 0 : row, last = row < 0 ? m_control->GetItemCount() - 1 : row;
        for (long r = first; r <= last; ++r)
            m_control->SetItemState(r, toWxState(item.state), toWxState(item.stateMask));
        return TRUE;
    }
    // The list places its rows by the size the toolkit last gave it, which
    // may still change while events are pending: the row is brought into
    // view again once they have run.
    BOOL ensureVisible(long row)
    {
        m_control->CallAfter([list = m_control, row] {
            if (row < list->GetItemCount())
                list->EnsureVisible(row);
        });
        return m_control->EnsureVisible(row);
    }
    // The text of a cell (a path cell's whole), cut to the buffer with its
    // terminating zero.
    LRESULT getItemText(long row, LVITEMA& item) const
    {
        if (!item.pszText || item.cchTextMax <= 0)
            return 0;
        std::string text = m_paths.IsPathColumn(item.iSubItem) ? m_paths.Text(static_cast<int>(row), item.iSubItem)
                                                               : m_control->GetItemText(row, item.iSubItem).utf8_string();
        std::size_t n = std::min<std::size_t>(text.size(), std::size_t(item.cchTextMax) - 1);
        char* out = const_cast<char*>(item.pszText);
        text.copy(out, n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
};

class ProgressPeer : public ControlPeer<wxGauge> {
public:
    using ControlPeer::ControlPeer;
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        switch (message) {
        case PBM_SETRANGE32:
            m_control->SetRange(static_cast<int>(lParam - static_cast<LPARAM>(wParam)));
            return 0;
        case PBM_SETPOS: {
            int old = m_control->GetValue();
            m_control->SetValue(static_cast<int>(wParam));
            return old;
        }
        case PBM_GETPOS:
            return m_control->GetValue();
        }
        handled = false;
        return 0;
    }
};

// Tab controls: the tabs only; the program places the controls of a page
// over the tab control itself, so the pages are empty labels that cover
// nothing.
class TabPeer : public ControlPeer<wxNotebook> {
public:
    TabPeer(HWND hwnd, wxNotebook* n) : ControlPeer(hwnd, n)
    {
        n->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [hwnd](wxBookCtrlEvent& e) {
            NMHDR header{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), TCN_SELCHANGE};
            if (HWND parent = GetParent(hwnd))
                SendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
            e.Skip();
        });
    }
    LRESULT ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override
    {
        handled = true;
        switch (message) {
        case TCM_INSERTITEMA: {
            auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            std::size_t at = std::min<std::size_t>(wParam, m_control->GetPageCount());
            const char* text = item && (item->mask & TCIF_TEXT) && item->pszText ? item->pszText : "";
            if (!m_control->InsertPage(at, new wxStaticText(m_control, wxID_ANY, ""), WxText(text)))
                return -1;
            return static_cast<LRESULT>(at);
        }
        case TCM_GETITEMCOUNT:
            return static_cast<LRESULT>(m_control->GetPageCount());
        case TCM_GETCURSEL:
            return m_control->GetSelection();
        case TCM_SETCURSEL:
            if (wParam >= m_control->GetPageCount())
                return -1;
            return m_control->ChangeSelection(wParam);
        }
        handled = false;
        return 0;
    }
};

// Up-down controls on the toolkit's spin button: the parent is asked
// before a step (SpinStepAllowed); the buddy shows the position after it.
class SpinPeer : public ControlPeer<wxSpinButton> {
public:
    SpinPeer(HWND hwnd, wxSpinButton* s) : ControlPeer(hwnd, s)
    {
        auto step = [this](wxSpinEvent& e) {
            if (!SpinStepAllowed(m_hwnd, m_pos, e.GetPosition() - m_pos))
                e.Veto();
        };
        s->Bind(wxEVT_SPIN_UP, step);
        s->Bind(wxEVT_SPIN_DOWN, step);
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
            m_control->SetRange(std::min(int(wParam), int(lParam)), std::max(int(wParam), int(lParam)));
            m_pos = m_control->GetValue();
            return 0;
        case UDM_GETRANGE32:
            *reinterpret_cast<int*>(wParam) = m_control->GetMin();
            *reinterpret_cast<int*>(lParam) = m_control->GetMax();
            return 0;
        case UDM_SETPOS32: {
            const int old = m_control->GetValue();
            m_control->SetValue(std::clamp(int(lParam), m_control->GetMin(), m_control->GetMax()));
            m_pos = m_control->GetValue();
            ShowSpinPosition(m_hwnd, m_buddy, m_pos);
            return old;
        }
        case UDM_GETPOS32:
            return m_control->GetValue();
        case UDM_SETBUDDY:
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

std::unique_ptr<WindowPeer> makeSpinPeer(HWND hwnd, wxWindow* parent, const wxPoint& pos, const wxSize& size,
                                         DWORD style)
{
    long s = ((style & UDS_HORZ) ? wxSP_HORIZONTAL : wxSP_VERTICAL) | ((style & UDS_WRAP) ? wxSP_WRAP : 0) |
             ((style & UDS_ARROWKEYS) ? wxSP_ARROW_KEYS : 0);
    auto* spin = new wxSpinButton(parent, wxID_ANY, pos, size, s);
    // The toolkit lays its arrows side by side unless told otherwise.
    gtk_orientable_set_orientation(GTK_ORIENTABLE(spin->GetHandle()),
                                   (style & UDS_HORZ) ? GTK_ORIENTATION_HORIZONTAL : GTK_ORIENTATION_VERTICAL);
    styleSpinButton(spin->GetHandle());
    return std::make_unique<SpinPeer>(hwnd, spin);
}

std::unique_ptr<WindowPeer> makeButtonPeer(HWND hwnd, wxWindow* parent, const wxString& text, const wxPoint& pos,
                                           const wxSize& size, DWORD style)
{
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return std::make_unique<CheckPeer<wxCheckBox>>(hwnd, new wxCheckBox(parent, wxID_ANY, text, pos, size),
                                                       wxEVT_CHECKBOX);
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return std::make_unique<CheckPeer<wxRadioButton>>(
            hwnd, new wxRadioButton(parent, wxID_ANY, text, pos, size, (style & WS_GROUP) ? wxRB_GROUP : 0),
            wxEVT_RADIOBUTTON);
    case BS_GROUPBOX:
        return std::make_unique<ControlPeer<wxStaticBox>>(hwnd, new wxStaticBox(parent, wxID_ANY, text, pos, size));
    case BS_OWNERDRAW:
        return std::make_unique<OwnerDrawButtonPeer>(hwnd, new OwnerDrawnButton(parent, pos, size));
    }
    auto peer = std::make_unique<ButtonPeer>(hwnd, new wxButton(parent, wxID_ANY, text, pos, size));
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        static_cast<wxButton*>(peer->Widget())->SetDefault();
    return peer;
}

std::unique_ptr<WindowPeer> makeStaticPeer(HWND hwnd, wxWindow* parent, const wxString& text, const wxPoint& pos,
                                           const wxSize& size, DWORD style)
{
    DWORD type = style & SS_TYPEMASK;
    if (type == SS_ETCHEDHORZ)
        return std::make_unique<ControlPeer<wxStaticLine>>(hwnd, new wxStaticLine(parent, wxID_ANY, pos, size));
    if (type == SS_OWNERDRAW || type == SS_BITMAP || type == SS_BLACKRECT)
        return std::make_unique<PaintedPeer>(hwnd, new wxWindow(parent, wxID_ANY, pos, size));
    long align = type == SS_CENTER ? wxALIGN_CENTRE_HORIZONTAL : type == SS_RIGHT ? wxALIGN_RIGHT : wxALIGN_LEFT;
    return std::make_unique<ControlPeer<wxStaticText>>(
        hwnd, new wxStaticText(parent, wxID_ANY, text, pos, size, align | wxST_NO_AUTORESIZE));
}

std::unique_ptr<WindowPeer> makeControlPeer(HWND hwnd, const std::string& cls, wxWindow* parent, const wxString& text,
                                            const wxPoint& pos, const wxSize& size, DWORD style)
{
    if (sameClass(cls, "Button"))
        return makeButtonPeer(hwnd, parent, text, pos, size, style);
    if (sameClass(cls, "Static"))
        return makeStaticPeer(hwnd, parent, text, pos, size, style);
    if (sameClass(cls, "Edit")) {
        long s = (style & ES_MULTILINE ? wxTE_MULTILINE : 0) | (style & ES_PASSWORD ? wxTE_PASSWORD : 0) |
                 (style & ES_READONLY ? wxTE_READONLY : 0);
        return std::make_unique<EditPeer>(hwnd, new wxTextCtrl(parent, wxID_ANY, text, pos, size, s));
    }
    if (sameClass(cls, "ComboBox")) {
        wxSize box(size.x, wxDefaultCoord);
        long sorted = (style & CBS_SORT) ? wxCB_SORT : 0;
        if ((style & 0x3) == CBS_DROPDOWNLIST)
            return std::make_unique<ItemsPeer<wxChoice>>(
                hwnd, new wxChoice(parent, wxID_ANY, pos, box, wxArrayString(), sorted), wxEVT_CHOICE, CB_ADDSTRING);
        return std::make_unique<ItemsPeer<wxComboBox>>(
            hwnd, new wxComboBox(parent, wxID_ANY, text, pos, box, wxArrayString(), sorted), wxEVT_COMBOBOX,
            CB_ADDSTRING);
    }
    if (sameClass(cls, "ListBox"))
        return std::make_unique<ItemsPeer<wxListBox>>(hwnd, new wxListBox(parent, wxID_ANY, pos, size),
                                                      wxEVT_LISTBOX, LB_ADDSTRING);
    if (sameClass(cls, "SysListView32")) {
        long s = (style & LVS_TYPEMASK) == LVS_REPORT ? wxLC_REPORT : wxLC_LIST;
        auto* list = new wxListCtrl(parent, wxID_ANY, pos, size, s | wxBORDER_THEME);
        UseListHeaderLook(list);
        return std::make_unique<ListViewPeer>(hwnd, list);
    }
    if (sameClass(cls, "msctls_progress32"))
        return std::make_unique<ProgressPeer>(hwnd, new wxGauge(parent, wxID_ANY, 100, pos, size));
    if (sameClass(cls, "SysTabControl32"))
        return std::make_unique<TabPeer>(hwnd, new wxNotebook(parent, wxID_ANY, pos, size));
    if (sameClass(cls, UPDOWN_CLASS))
        return makeSpinPeer(hwnd, parent, pos, size, style);
    return std::make_unique<PaintedPeer>(hwnd, new wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE));
}

std::unique_ptr<WindowPeer> makePeer(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    wxString text = WxText(GetWindowTextString(hwnd));
    wxWindow* parent = parentWidget(hwnd);
    wxSize size(std::max<LONG>(RectWidth(r), 1), std::max<LONG>(RectHeight(r), 1));
    std::unique_ptr<WindowPeer> peer;
    if (!(style & WS_CHILD) || !parent) {
        long s = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | (style & WS_THICKFRAME ? wxRESIZE_BORDER : 0) |
                 (style & WS_MAXIMIZEBOX ? wxMAXIMIZE_BOX : 0) | (style & WS_MINIMIZEBOX ? wxMINIMIZE_BOX : 0);
        // A popup with a thin border only (a drop-down list, a splash) is
        // undecorated. An owned one stays above its owner alone (and goes
        // with it when it is minimised); one of no window stays on top.
        if ((style & WS_POPUP) && (style & WS_CAPTION) == WS_BORDER)
            s = wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | (parent ? 0 : wxSTAY_ON_TOP);
        auto* dialog = new wxDialog(parent, wxID_ANY, text, wxPoint(r.left, r.top), wxDefaultSize, s);
        dialog->SetClientSize(size);
        // One that takes no keyboard is a drop-down to the window manager,
        // which then leaves it where the program puts it.
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
            GtkWindow* window = GTK_WINDOW(dialog->GetHandle());
            gtk_window_set_accept_focus(window, FALSE);
            gtk_window_set_focus_on_map(window, FALSE);
            gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
        }
        peer = std::make_unique<TopLevelPeer>(hwnd, dialog);
    } else {
        RECT c{r.left, r.top, 0, 0};
        ScreenToClient(GetParent(hwnd), reinterpret_cast<POINT*>(&c));
        peer = WindowPaintsItself(hwnd)
                   ? std::make_unique<PaintedPeer>(hwnd, new wxWindow(parent, wxID_ANY, wxPoint(c.left, c.top), size,
                                                                      wxFULL_REPAINT_ON_RESIZE))
                   : makeControlPeer(hwnd, GetWindowClass(hwnd), parent, text, wxPoint(c.left, c.top), size, style);
    }
    auto* wx = static_cast<WxPeer*>(peer.get());
    wx->Widget()->Show(false);
    if (style & WS_DISABLED)
        wx->Widget()->Enable(false);
    return peer;
}

// One wxTimer drives every window timer.
class TimerClock : public wxTimer {
public:
    void Notify() override { RunDueTimers(GetTickCount()); }
};

TimerClock* g_clock = nullptr;

void scheduleClock(DWORD msFromNow)
{
    if (!g_clock)
        return;
    int ms = static_cast<int>(std::max<DWORD>(msFromNow, 1));
    if (!g_clock->IsRunning() || ms < g_clock->GetInterval())
        g_clock->StartOnce(ms);
}

} // namespace

namespace ui {

void InstallWxWindowing()
{
    SetUiThread();
    SetWindowPeerFactory(&makePeer);
    RegisterWindowClass("msctls_trackbar32", &TrackBarProc);
    RegisterWindowClass(DATETIMEPICK_CLASS, &DateTimePickerProc);
    if (!g_clock)
        g_clock = new TimerClock;
    SetTimerScheduleHandler(&scheduleClock);
}

} // namespace ui

// The width of a title-bar button as common window-manager themes draw
// it; the window manager's caption itself lies outside the window.
constexpr int kCaptionButtonWidth = 24;

int GetSystemMetrics(int index)
{
    wxRect screen = wxDisplay(0u).GetGeometry();
    switch (index) {
    case SM_CXSCREEN:
        return screen.width;
    case SM_CYSCREEN:
        return screen.height;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXEDGE:
        return 2;
    case SM_CXSIZE:
        return kCaptionButtonWidth;
    case SM_CXVSCROLL:
        return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
    case SM_CYMENU:
        return 0;
    case SM_CXMAXIMIZED:
        return screen.width;
    case SM_CYMAXIMIZED:
        return screen.height;
    }
    return 0;
}

int GetScreenDpi(int index)
{
    wxSize ppi = wxDisplay(0u).GetPPI();
    int dpi = index == LOGPIXELSX ? ppi.x : ppi.y;
    return dpi > 0 ? dpi : 96;
}

SIZE GetDialogBaseUnits()
{
    static SIZE units = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h);
        return w > 0 && h > 0 ? SIZE{(w / 26 + 1) / 2, h} : SIZE{6, 13};
    }();
    return units;
}

BOOL MessageBeep(UINT)
{
    wxBell();
    return TRUE;
}

bool GetWorkArea(RECT* rect)
{
    wxRect area = wxDisplay(0u).GetClientArea();
    if (area.IsEmpty())
        return false;
    *rect = RECT{area.x, area.y, area.x + area.width, area.y + area.height};
    return true;
}

std::vector<RECT> GetMonitorRects()
{
    std::vector<RECT> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxDisplay display(i);
        wxRect g = display.GetGeometry();
        RECT r{g.GetLeft(), g.GetTop(), g.GetRight() + 1, g.GetBottom() + 1};
        if (display.IsPrimary())
            screens.insert(screens.begin(), r);
        else
            screens.push_back(r);
    }
    return screens;
}

HWND WindowOfWidget(wxWindow* widget)
{
    for (; widget; widget = widget->GetParent()) {
        HWND hwnd = static_cast<HWND>(widget->GetClientData());
        if (hwnd && IsWindow(hwnd) && WxWidgetOf(hwnd) == widget)
            return hwnd;
    }
    return nullptr;
}

HWND GetFocus()
{
    return WindowOfWidget(wxWindow::FindFocus());
}

wxWindow* WxWidgetOf(HWND hwnd)
{
    auto* peer = dynamic_cast<WxPeer*>(GetWindowPeer(hwnd));
    return peer ? peer->Widget() : nullptr;
}

wxImage WxImageOf(const ImagePixels& p)
{
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
        return wxImage();
    wxImage image(p.width, p.height, false);
    image.InitAlpha();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t c = p.pixels[std::size_t(y) * p.width + x];
            image.SetRGB(x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            image.SetAlpha(x, y, c >> 24);
        }
    return image;
}
