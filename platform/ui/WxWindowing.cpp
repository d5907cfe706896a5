/*
 * Gives windows their wxWidgets widgets and answers questions about the screen. InstallWxWindowing
 * hands makePeer to the window code as its factory, and makePeer picks a widget from a window's
 * styles, class and parent. It also hands over scheduleClock, which arms the single timer behind
 * all window timers. The remaining functions report screen sizes and fonts in the form Windows
 * programs expect, and find the widget of a window or the window of a widget.
 */
#include "platform/ui/WxWindowing.h"

#include "platform/ui/ComboBoxMessages.h"
#include "platform/ui/DateTimePicker.h"
#include "platform/ui/ExtendedStyles.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListHeaderLook.h"
#include "platform/ui/ListViewMessages.h"
#include "platform/ui/PaintedPeer.h"
#include "platform/ui/SpinButton.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TitleBar.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/UiDispatcher.h"
#include "platform/ui/WxText.h"
#include "platform/ui/WxWidgetOf.h"
#include "platform/win/Sync.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <strings.h>

namespace {

using namespace ui;

bool sameClass(const std::string& a, const char* b)
{
    // Window class names do not depend on case.
    return ::strcasecmp(a.c_str(), b) == 0;
}

wxWindow* parentWidget(HWND hwnd)
{
    // Null when the parent has no peer or one that is not over a widget; makePeer then makes a
    // top-level window.
    auto* peer = dynamic_cast<WxPeer*>(GetWindowPeer(GetParent(hwnd)));
    return peer ? peer->Widget() : nullptr;
}

std::unique_ptr<WxPeer> makeButtonPeer(HWND hwnd, wxWindow* parent, const wxString& text, const wxPoint& pos,
                                       const wxSize& size, DWORD style)
{
    // The kind of button is a number in the low bits, not a set of flags, so it is masked out and
    // compared as a whole.
    switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return MakeCheckPeer(hwnd, new wxCheckBox(parent, wxID_ANY, text, pos, size));
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        // WS_GROUP starts a new set of radio buttons; those made after it without the style join
        // that set.
        return MakeCheckPeer(
            hwnd, new wxRadioButton(parent, wxID_ANY, text, pos, size, (style & WS_GROUP) ? wxRB_GROUP : 0));
    case BS_GROUPBOX:
        return std::make_unique<ControlPeer<wxStaticBox>>(hwnd, new wxStaticBox(parent, wxID_ANY, text, pos, size));
    case BS_OWNERDRAW:
        return MakeOwnerDrawButtonPeer(hwnd, parent, pos, size);
    }
    // Button types not handled above become ordinary push buttons.
    auto* button = new wxButton(parent, wxID_ANY, text, pos, size);
    if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        button->SetDefault();
    return MakeButtonPeer(hwnd, button);
}

std::unique_ptr<WxPeer> makeStaticPeer(HWND hwnd, wxWindow* parent, const wxString& text, const wxPoint& pos,
                                       const wxSize& size, DWORD style)
{
    DWORD type = style & SS_TYPEMASK;
    if (type == SS_ETCHEDHORZ)
        return std::make_unique<ControlPeer<wxStaticLine>>(hwnd, new wxStaticLine(parent, wxID_ANY, pos, size));
    // These kinds have no matching toolkit control, so a bare widget is painted instead.
    if (type == SS_OWNERDRAW || type == SS_BITMAP || type == SS_BLACKRECT)
        return std::make_unique<PaintedPeer>(hwnd, new wxWindow(parent, wxID_ANY, pos, size));
    long align = type == SS_CENTER ? wxALIGN_CENTRE_HORIZONTAL : type == SS_RIGHT ? wxALIGN_RIGHT : wxALIGN_LEFT;
    // Without wxST_NO_AUTORESIZE a new text would change the label's size, and centred or
    // right-aligned text would lose its place.
    return std::make_unique<ControlPeer<wxStaticText>>(
        hwnd, new wxStaticText(parent, wxID_ANY, text, pos, size, align | wxST_NO_AUTORESIZE));
}

std::unique_ptr<WxPeer> makeControlPeer(HWND hwnd, const std::string& cls, wxWindow* parent, const wxString& text,
                                        const wxPoint& pos, const wxSize& size, DWORD style)
{
    if (sameClass(cls, "Button"))
        return makeButtonPeer(hwnd, parent, text, pos, size, style);
    if (sameClass(cls, "Static"))
        return makeStaticPeer(hwnd, parent, text, pos, size, style);
    if (sameClass(cls, "Edit")) {
        long s = (style & ES_MULTILINE ? wxTE_MULTILINE : 0) | (style & ES_PASSWORD ? wxTE_PASSWORD : 0) |
                 (style & ES_READONLY ? wxTE_READONLY : 0);
        return MakeEditPeer(hwnd, new wxTextCtrl(parent, wxID_ANY, text, pos, size, s));
    }
    if (sameClass(cls, "ComboBox")) {
        // In Windows a combo box's height includes its dropped list, so only the width is used and
        // the toolkit picks the height of the closed box.
        wxSize box(size.x, wxDefaultCoord);
        long sorted = (style & CBS_SORT) ? wxCB_SORT : 0;
        // The low two bits tell the kind of combo box. The one without free typing becomes a
        // wxChoice; the others get a text field.
        if ((style & 0x3) == CBS_DROPDOWNLIST)
            return MakeItemsPeer(hwnd, new wxChoice(parent, wxID_ANY, pos, box, wxArrayString(), sorted));
        return MakeItemsPeer(hwnd, new wxComboBox(parent, wxID_ANY, text, pos, box, wxArrayString(), sorted));
    }
    if (sameClass(cls, "ListBox"))
        return MakeItemsPeer(hwnd, new wxListBox(parent, wxID_ANY, pos, size));
    if (sameClass(cls, "SysListView32")) {
        // Only the report view has columns; every other view is shown as a plain list.
        long s = (style & LVS_TYPEMASK) == LVS_REPORT ? wxLC_REPORT : wxLC_LIST;
        auto* list = new wxListCtrl(parent, wxID_ANY, pos, size, s | wxBORDER_THEME);
        UseListHeaderLook(list);
        return MakeListViewPeer(hwnd, list);
    }
    // Starts with the range of 100 that a Windows progress bar has by default.
    if (sameClass(cls, "msctls_progress32"))
        return MakeProgressPeer(hwnd, new wxGauge(parent, wxID_ANY, 100, pos, size));
    if (sameClass(cls, "SysTabControl32"))
        return MakeTabPeer(hwnd, new wxNotebook(parent, wxID_ANY, pos, size));
    if (sameClass(cls, UPDOWN_CLASS))
        return MakeSpinPeer(hwnd, parent, pos, size, style);
    // Any other class gets a bare widget for painting. It is redrawn whole on a resize, since its
    // picture may depend on its size.
    return std::make_unique<PaintedPeer>(hwnd, new wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE));
}

// Makes the widget for a window that already exists, from its current place, style and text. A
// child whose parent has a widget goes inside that; every other window becomes a wxDialog.
std::unique_ptr<WindowPeer> makePeer(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    wxString text = WxText(GetWindowTextString(hwnd));
    wxWindow* parent = parentWidget(hwnd);
    // An empty window still gets a widget of 1 by 1 pixel.
    wxSize size(std::max<LONG>(RectWidth(r), 1), std::max<LONG>(RectHeight(r), 1));
    std::unique_ptr<WxPeer> peer;
    if (!(style & WS_CHILD) || !parent) {
        long s = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | (style & WS_THICKFRAME ? wxRESIZE_BORDER : 0) |
                 (style & WS_MAXIMIZEBOX ? wxMAXIMIZE_BOX : 0) | (style & WS_MINIMIZEBOX ? wxMINIMIZE_BOX : 0);
        // A popup with a thin border only (a drop-down list, a splash) is
        // undecorated. An owned one stays above its owner alone (and goes
        // with it when it is minimised); one of no window stays on top.
        if ((style & WS_POPUP) && (style & WS_CAPTION) == WS_BORDER)
            s = wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | (parent ? 0 : wxSTAY_ON_TOP);
        auto* dialog = new wxDialog(parent, wxID_ANY, text, wxPoint(r.left, r.top), wxDefaultSize, s);
        // The window's rectangle gives the client size here, so the decoration is added around it.
        // Hence the default size in the constructor.
        dialog->SetClientSize(size);
        // One that takes no keyboard is a drop-down to the window manager,
        // which then leaves it where the program puts it.
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) {
            // Done while the dialog is still hidden, as window managers look at these hints when a
            // window first appears.
            GtkWindow* window = GTK_WINDOW(dialog->GetHandle());
            gtk_window_set_accept_focus(window, FALSE);
            gtk_window_set_focus_on_map(window, FALSE);
            gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DROPDOWN_MENU);
        }
        peer = MakeTopLevelPeer(hwnd, dialog);
    } else {
        // GetWindowRect gives screen coordinates, but a child widget is placed within its parent.
        // With the parent's client area at (100, 200), a child at (110, 220) goes to (10, 20).
        // Only the first two fields are converted, as one point.
        RECT c{r.left, r.top, 0, 0};
        ScreenToClient(GetParent(hwnd), reinterpret_cast<POINT*>(&c));
        // A window that paints itself gets a bare widget even when its class names a standard
        // control.
        peer = WindowPaintsItself(hwnd)
                   ? std::make_unique<PaintedPeer>(hwnd, new wxWindow(parent, wxID_ANY, wxPoint(c.left, c.top), size,
                                                                      wxFULL_REPAINT_ON_RESIZE))
                   : makeControlPeer(hwnd, GetWindowClass(hwnd), parent, text, wxPoint(c.left, c.top), size, style);
    }
    // The toolkit creates child widgets visible; hiding them leaves it to a later Show to bring
    // them up.
    peer->Widget()->Show(false);
    if (style & WS_DISABLED)
        peer->Widget()->Enable(false);
    return peer;
}

// One wxTimer drives every window timer.
class TimerClock : public wxTimer {
public:
    // The clock is started for one run at a time, so it ticks again only after scheduleClock has
    // armed it anew.
    void Notify() override { RunDueTimers(GetTickCount()); }
};

TimerClock* g_clock = nullptr;

void scheduleClock(DWORD msFromNow)
{
    if (!g_clock)
        return;
    // A timer that is due now still goes through the clock, 1 ms later, rather than running inside
    // this call.
    int ms = static_cast<int>(std::max<DWORD>(msFromNow, 1));
    if (!g_clock->IsRunning() || ms < g_clock->GetInterval())
        g_clock->StartOnce(ms);
}

} // namespace

namespace ui {

// Must be called on the thread that is to own the windows, since SetUiThread takes no thread and
// can only go by the caller.
void InstallWxWindowing()
{
    SetUiThread();
    SetWindowPeerFactory(&makePeer);
    // Neither of these two classes has a toolkit control in makeControlPeer, so they end up with a
    // PaintedPeer and their own procedures.
    RegisterWindowClass("msctls_trackbar32", &TrackBarProc);
    RegisterWindowClass(DATETIMEPICK_CLASS, &DateTimePickerProc);
    // A second call keeps the clock and whatever it is waiting for. It must exist before the
    // handler is set, as scheduleClock drops requests while there is none.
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
    // The whole area of the first display, panels included; GetWorkArea leaves those out.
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
    // No height is counted for a menu bar.
    case SM_CYMENU:
        return 0;
    case SM_CXMAXIMIZED:
        return screen.width;
    case SM_CYMAXIMIZED:
        return screen.height;
    }
    // A metric not listed reads as 0.
    return 0;
}

int GetScreenDpi(int index)
{
    wxSize ppi = wxDisplay(0u).GetPPI();
    int dpi = index == LOGPIXELSX ? ppi.x : ppi.y;
    // A display that reports no density counts as 96 dots per inch, the usual Windows value.
    return dpi > 0 ? dpi : 96;
}

SIZE GetDialogBaseUnits()
{
    // Measured once, at the first call; a later change of the system font has no effect on it.
    static SIZE units = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h);
        // The average width of the 52 letters, rounded to the nearest pixel: a text 390 wide gives
        // 390 / 26 = 15, then (15 + 1) / 2 = 8 for an average of 7.5. If measuring fails, 6 by 13
        // stands in.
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
    // On failure the caller's rectangle is left as it was.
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
        // wxRect counts its right and bottom pixel as inside, while a RECT ends one past them: a
        // screen 1920 wide at 0 has GetRight() 1919 and gets right = 1920.
        RECT r{g.GetLeft(), g.GetTop(), g.GetRight() + 1, g.GetBottom() + 1};
        // The primary monitor always comes first, whatever its number in the toolkit; the others
        // keep their order.
        if (display.IsPrimary())
            screens.insert(screens.begin(), r);
        else
            screens.push_back(r);
    }
    return screens;
}

HWND WindowOfWidget(wxWindow* widget)
{
    // Climbs through the parents, since focus may sit on an inner part of a control that has no
    // handle of its own.
    for (; widget; widget = widget->GetParent()) {
        HWND hwnd = static_cast<HWND>(widget->GetClientData());
        // A widget may hold a handle whose window is gone or now has another widget, so the handle
        // counts only when it leads back to this same widget.
        if (hwnd && IsWindow(hwnd) && WxWidgetOf(hwnd) == widget)
            return hwnd;
    }
    return nullptr;
}

HWND GetFocus()
{
    // Null also when the focus is on no widget of this program.
    return WindowOfWidget(wxWindow::FindFocus());
}

wxWindow* WxWidgetOf(HWND hwnd)
{
    // A peer of another kind has no widget to offer, so the cast turns it into null as well.
    auto* peer = dynamic_cast<WxPeer*>(GetWindowPeer(hwnd));
    return peer ? peer->Widget() : nullptr;
}

wxImage WxImageOf(const ImagePixels& p)
{
    // The loops read width times height pixels; a picture of any other length gives an image that
    // is not IsOk().
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
        return wxImage();
    // The false skips clearing the image, as every pixel is written below.
    wxImage image(p.width, p.height, false);
    // The alpha plane must exist before SetAlpha can write to it.
    image.InitAlpha();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t c = p.pixels[std::size_t(y) * p.width + x];
            // Alpha sits in the top byte, then red, green and blue: 0x80FF4020 gives red 255,
            // green 64, blue 32 and alpha 128.
            image.SetRGB(x, y, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
            image.SetAlpha(x, y, c >> 24);
        }
    return image;
}
