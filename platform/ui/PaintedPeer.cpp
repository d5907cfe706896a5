/*
 * Turns a toolkit widget into a window painted and driven by its window procedure: paint, mouse,
 * key and focus events become the matching messages to the handle. The handlers hold the handle
 * rather than the peer, because a message may destroy the window. Capture goes the other way, from
 * the program to the widget.
 */
#include "platform/ui/PaintedPeer.h"

#include "platform/ui/Input.h"
#include "platform/ui/WxControlColors.h"
#include "platform/ui/WxDc.h"

#include <wx/dcclient.h>
#include <wx/window.h>

#include <algorithm>

namespace ui {

PaintedPeer::PaintedPeer(HWND hwnd, wxWindow* widget) : WxPeer(hwnd, widget)
{
    widget->SetBackgroundStyle(wxBG_STYLE_PAINT);
    widget->Bind(wxEVT_PAINT, [hwnd, widget](wxPaintEvent&) {
        wxPaintDC dc(widget);
        HDC__ hdc{&dc, {0, 0}};
        // Registers the context before WM_PAINT so that BeginPaint can find it; it is withdrawn
        // before the stack objects end.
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
            SendMessage(hwnd, message, MouseFlags(e), PointParam(e.GetPosition()));
            e.Skip();
        };
    };
    widget->Bind(wxEVT_MOTION, mouse(WM_MOUSEMOVE));
    widget->Bind(wxEVT_LEFT_DOWN, mouse(WM_LBUTTONDOWN));
    widget->Bind(wxEVT_LEFT_UP, mouse(WM_LBUTTONUP));
    widget->Bind(wxEVT_LEFT_DCLICK, mouse(WM_LBUTTONDBLCLK));
    widget->Bind(wxEVT_RIGHT_DOWN, mouse(WM_RBUTTONDOWN));
    widget->Bind(wxEVT_RIGHT_UP, [hwnd](wxMouseEvent& e) {
        SendMessage(hwnd, WM_RBUTTONUP, MouseFlags(e), PointParam(e.GetPosition()));
        // The screen point in the window records' coordinates.
        POINT at{e.GetPosition().x, e.GetPosition().y};
        // The WM_RBUTTONUP handler may have destroyed the window, so it is checked again before
        // the context menu is requested.
        if (IsWindow(hwnd) && ClientToScreen(hwnd, &at))
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
        e.Skip();
    });
    widget->Bind(wxEVT_LEAVE_WINDOW, mouse(WM_MOUSELEAVE));
    widget->Bind(wxEVT_MOUSEWHEEL, [hwnd](wxMouseEvent& e) {
        // Scales to 120 per notch, multiplying first to keep partial steps: rotation -15 with
        // delta 30 gives -60. The max avoids division by zero.
        int delta = e.GetWheelRotation() * 120 / std::max(e.GetWheelDelta(), 1);
        SendMessage(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), PointParam(e.GetPosition()));
    });
    SendKeysFirst(hwnd, widget);
    widget->Bind(wxEVT_KEY_UP, [hwnd](wxKeyEvent& e) {
        if (!SendMessage(hwnd, WM_KEYUP, VirtualKey(e.GetKeyCode()), 0))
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

void PaintedPeer::SetCapture(bool on)
{
    // The toolkit counts captures, so repeated requests are ignored to keep each capture matched
    // by one release.
    if (on && !m_widget->HasCapture())
        m_widget->CaptureMouse();
    else if (!on && m_widget->HasCapture())
        m_widget->ReleaseMouse();
}

} // namespace ui
