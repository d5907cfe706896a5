/*
 * Gives a button whose look is drawn by its parent window the input behaviour of a push button.
 * Toolkit events change the pressed state and repaint; each paint packs state, size and drawing
 * context into a record and sends it to the parent as WM_DRAWITEM. Mouse events are also passed to
 * the button's own window procedure. A click from mouse, key or BM_CLICK goes through one deferred
 * path that ends in BN_CLICKED to the parent.
 */
#include "platform/ui/WxPeer.h"

#include "platform/ui/DialogManager.h"
#include "platform/ui/Region.h"
#include "platform/ui/WxDc.h"

#include <wx/dcclient.h>
#include <wx/window.h>

namespace ui {

namespace {

// Owner-drawn buttons (BS_OWNERDRAW): focus, keys and mouse as a push
// button has them; the look is the owner's, asked for with WM_DRAWITEM.
class OwnerDrawnButton : public wxWindow {
public:
    OwnerDrawnButton(wxWindow* parent, const wxPoint& pos, const wxSize& size)
        : wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE)
    {
        // Tells the toolkit that the paint handler covers the whole surface, so it does not erase
        // the background first and cause flicker.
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
            // Capture brings the release here even when the pointer has left the button; capturing
            // twice is an error in the toolkit, hence the test.
            if (!m_widget->HasCapture())
                m_widget->CaptureMouse();
            m_widget->SetFocus();
            m_widget->Refresh();
            Forward(WM_LBUTTONDOWN, e);
        });
        // The toolkit reports the second press of a quick pair as a double click; treating it as a
        // press lets two fast clicks count as two.
        b->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& e) {
            m_pressed = true;
            m_widget->Refresh();
            Forward(WM_LBUTTONDOWN, e);
        });
        b->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            if (m_widget->HasCapture())
                m_widget->ReleaseMouse();
            // Worked out before m_pressed is cleared: a click needs a press that began here and a
            // release inside the shape, so dragging off cancels it.
            bool click = m_pressed && Inside(e.GetPosition());
            m_pressed = false;
            m_widget->Refresh();
            Forward(WM_LBUTTONUP, e);
            if (click)
                Click();
        });
        b->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { Forward(WM_MOUSEMOVE, e); });
        b->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) { Forward(WM_MOUSELEAVE, e); });
        // Whoever took the capture also gets the release, so the press is dropped without a click.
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
        // GetWindowRgn copies into an existing region, so an empty one is made first and deleted
        // afterwards. RGN_ERROR means no region is set, and then every point counts as on the
        // shape.
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        bool on = GetWindowRgn(m_hwnd, shape) == RGN_ERROR || PtInRegion(shape, p.x, p.y);
        DeleteObject(shape);
        return on;
    }
    void Forward(UINT message, wxMouseEvent& e)
    {
        SendMessage(m_hwnd, message, 0, PointParam(e.GetPosition()));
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
        // Wraps the paint context on the stack; it ends with this call, so the owner has to draw
        // within WM_DRAWITEM.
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
        // The lambda takes the handle by value and not this, since the peer may be gone when it
        // runs; IsWindow then drops the click.
        HWND hwnd = m_hwnd;
        m_widget->CallAfter([hwnd] {
            if (IsWindow(hwnd))
                NotifyParent(hwnd, BN_CLICKED);
        });
    }

    bool m_pressed = false;
};

} // namespace

std::unique_ptr<WxPeer> MakeOwnerDrawButtonPeer(HWND hwnd, wxWindow* parent, const wxPoint& pos, const wxSize& size)
{
    return std::make_unique<OwnerDrawButtonPeer>(hwnd, new OwnerDrawnButton(parent, pos, size));
}

} // namespace ui
