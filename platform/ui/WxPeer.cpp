/*
 * Carries out a window's operations on its wxWidgets widget, and turns the widget's input into
 * window messages. A WxPeer ties one handle to one widget and destroys the widget when it goes.
 * While a child has no parent widget, a frame of its own holds it, and moving, showing and
 * destroying must take that frame into account. The free functions translate coordinates, buttons
 * and keys, and send the resulting messages to the control or its parent.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/ControlColors.h"
#include "platform/ui/Input.h"
#include "platform/ui/WxText.h"
#include "platform/ui/WxWidgetOf.h"

#include <wx/frame.h>
#include <wx/tooltip.h>
#include <wx/window.h>

#include <utility>

namespace ui {

WxPeer::WxPeer(HWND hwnd, wxWindow* widget) : m_hwnd(hwnd), m_widget(widget)
{
    // WindowOfWidget reads the handle back from here.
    widget->SetClientData(hwnd);
}

WxPeer::~WxPeer()
{
    if (m_widget) {
        // The mouse must be released before its widget goes, or the toolkit is left with a capture
        // by a dead window.
        if (m_widget->HasCapture())
            m_widget->ReleaseMouse();
        // The toolkit may delete a top-level widget only later; until then a lookup must no longer
        // find this handle on it.
        m_widget->SetClientData(nullptr);
        m_widget->Destroy();
    }
    if (m_holder)
        m_holder->Destroy();
}

// A child that stands alone goes into an undecorated frame of its own
// (the toolkit's child widgets cannot be top-level windows).
void WxPeer::Reparent(HWND newParent)
{
    // A parent without a widget is treated like no parent at all.
    wxWindow* parent = newParent ? WxWidgetOf(newParent) : nullptr;
    if (parent) {
        m_widget->Reparent(parent);
        // The widget has already moved out, so the frame does not take it along when it is
        // destroyed.
        if (m_holder)
            std::exchange(m_holder, nullptr)->Destroy();
    } else if (!m_widget->IsTopLevel() && !m_holder) {
        m_holder = new wxFrame(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP);
        m_widget->Reparent(m_holder);
        // A widget that was visible stays so in its new frame, and a hidden one does not make an
        // empty frame appear.
        m_holder->Show(m_widget->IsShown());
    }
}

void WxPeer::SetBounds(const RECT& r)
{
    // The frame takes the position and the widget fills it from 0, 0. For a top-level widget the
    // size is that of the client area, with the decoration outside it; for other widgets it is the
    // outer size.
    if (m_holder) {
        m_holder->SetSize(r.left, r.top, RectWidth(r), RectHeight(r));
        m_widget->SetSize(0, 0, RectWidth(r), RectHeight(r));
    } else if (m_widget->IsTopLevel())
        m_widget->SetClientSize(RectWidth(r), RectHeight(r)), m_widget->Move(r.left, r.top);
    else
        m_widget->SetSize(r.left, r.top, RectWidth(r), RectHeight(r));
}

void WxPeer::Show(bool show)
{
    m_widget->Show(show);
    if (m_holder) {
        m_holder->Show(show);
        if (show)
            m_holder->Raise();
    }
}

void WxPeer::Enable(bool enable)
{
    m_widget->Enable(enable);
    RepaintUnder(m_hwnd);
}

void WxPeer::SetText(const std::string& text)
{
    m_widget->SetLabel(WxText(text));
}

void WxPeer::Invalidate(const RECT* r, bool)
{
    if (r)
        m_widget->RefreshRect(wxRect(r->left, r->top, RectWidth(*r), RectHeight(*r)));
    else
        m_widget->Refresh();
}

void WxPeer::Update()
{
    m_widget->Update();
}

void WxPeer::SetFocus()
{
    m_widget->SetFocus();
}

void WxPeer::SetFont(HFONT font)
{
    // The handle is a pointer to a wxFont; a null one leaves the widget's font as it is.
    if (font)
        m_widget->SetFont(*reinterpret_cast<wxFont*>(font));
}

// GTK wraps long tips itself; the width limit has no counterpart there.
void WxPeer::SetToolTip(const std::string& text, int, int autoPopMs)
{
    if (text.empty()) {
        m_widget->UnsetToolTip();
        return;
    }
    // A static setting of the toolkit, not one kept for each widget.
    wxToolTip::SetAutoPop(autoPopMs);
    m_widget->SetToolTip(WxText(text));
}

LPARAM PointParam(const wxPoint& p)
{
    // The low word holds x and the high word y, each cut to 16 bits: (-1, 5) gives 0x0005FFFF. The
    // receiver must read both as signed to get negative positions back.
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

WPARAM MouseFlags(const wxMouseEvent& e)
{
    return (e.LeftIsDown() ? MK_LBUTTON : 0) | (e.RightIsDown() ? MK_RBUTTON : 0) | (e.ShiftDown() ? MK_SHIFT : 0) |
           (e.ControlDown() ? MK_CONTROL : 0);
}

WPARAM VirtualKey(int key)
{
    // Both sets of codes run without gaps, so the distance from the first key carries over: WXK_F3
    // is 2 past WXK_F1 and gives VK_F1 + 2.
    if (key >= WXK_F1 && key <= WXK_F24)
        return VK_F1 + static_cast<WPARAM>(key - WXK_F1);
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        return VK_NUMPAD0 + static_cast<WPARAM>(key - WXK_NUMPAD0);
    // Virtual-key codes of letters are the capitals, whether or not Shift is down.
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
    // Codes equal on both sides pass through, such as the digits and capital letters.
    default: return static_cast<WPARAM>(key);
    }
}

void SendKeysFirst(HWND hwnd, wxWindow* widget)
{
    widget->Bind(wxEVT_KEY_DOWN, [hwnd](wxKeyEvent& e) {
        if (!SendMessage(hwnd, WM_KEYDOWN, VirtualKey(e.GetKeyCode()), 0))
            e.Skip();
    });
}

void RepaintUnder(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    RECT r;
    if (!parent || !GetWindowRect(hwnd, &r))
        return;
    // The rectangle is in screen coordinates while InvalidateRect wants the parent's. It is
    // converted as two points, its top left and bottom right corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(parent, &r, TRUE);
}

void NotifyParent(HWND hwnd, WORD code)
{
    // The control's id goes into the low word and the code into the high one: id 5 with code 2
    // gives 0x00020005.
    WPARAM command = MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code);
    if (SendMessage(hwnd, OCM__BASE + WM_COMMAND, command, reinterpret_cast<LPARAM>(hwnd)))
        return;
    // The control may have been destroyed while it handled the reflected message, so its handle is
    // tested before the parent is looked up.
    HWND parent = IsWindow(hwnd) ? GetParent(hwnd) : nullptr;
    if (parent)
        SendMessage(parent, WM_COMMAND, command, reinterpret_cast<LPARAM>(hwnd));
}

void ForwardButtonInput(HWND hwnd, wxWindow* button)
{
    button->Bind(wxEVT_LEFT_DOWN, [hwnd](wxMouseEvent& e) {
        // Set before the message goes out, so the button still gets the event whatever the window
        // does; the answer is ignored, unlike in SendKeysFirst.
        e.Skip();
        SendMessage(hwnd, WM_LBUTTONDOWN, 0, PointParam(e.GetPosition()));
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

} // namespace ui
