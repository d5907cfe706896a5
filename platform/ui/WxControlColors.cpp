/*
 * Asks for the colours of each visible child while the parent paints, and applies them to the
 * child's widget or to the parent's surface under it. PaintChildControlColors walks the direct
 * children and colourChild sorts them: tab controls go to colourTab, the others through
 * AskControlColors. Since this can repeat with every paint, widget colours are set only where they
 * differ.
 */
#include "platform/ui/WxControlColors.h"

#include "platform/ui/ControlColors.h"
#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/window.h>

#include <strings.h>

namespace {

bool isClass(HWND hwnd, const char* name)
{
    return ::strcasecmp(GetWindowClass(hwnd).c_str(), name) == 0;
}

// Controls the toolkit draws onto the parent's surface.
bool drawsOverParent(HWND control)
{
    if (isClass(control, "Static")) {
        // Owner-drawn, bitmap and black rectangle statics are left out: they get a background
        // colour of their own instead.
        DWORD type = static_cast<DWORD>(GetWindowLongPtr(control, GWL_STYLE)) & SS_TYPEMASK;
        return type != SS_OWNERDRAW && type != SS_BITMAP && type != SS_BLACKRECT;
    }
    return isClass(control, "Button") || isClass(control, "msctls_trackbar32");
}

bool isPushButton(HWND control)
{
    return CtlColorMessage(control) == WM_CTLCOLORBTN;
}

// One of the widget's own colours: given, or back to the toolkit's (CLR_INVALID).
void setColour(wxWindow* widget, COLORREF colour, bool (wxWindow::*given)() const,
               wxColour (wxWindow::*get)() const, bool (wxWindow::*set)(const wxColour&))
{
    if (colour == CLR_INVALID) {
        if ((widget->*given)())
            (widget->*set)(wxNullColour);
    } else if (!(widget->*given)() || (widget->*get)() != WxColour(colour)) {
        (widget->*set)(WxColour(colour));
        // Reached only on a real change; refreshing on every pass would ask for a new paint from
        // within each paint.
        widget->Refresh();
    }
}

void setBackground(wxWindow* widget, COLORREF colour)
{
    setColour(widget, colour, &wxWindow::UseBackgroundColour, &wxWindow::GetBackgroundColour,
              &wxWindow::SetBackgroundColour);
}

void setForeground(wxWindow* widget, COLORREF colour)
{
    setColour(widget, colour, &wxWindow::UseForegroundColour, &wxWindow::GetForegroundColour,
              &wxWindow::SetForegroundColour);
}

// A tab control with a substituted background is see-through over it.
void colourTab(HWND tab, wxWindow* widget, HDC hdc, const RECT& r)
{
    HBRUSH brush = GetTabBackgroundBrush(tab);
    bool seeThrough = brush && FillRect(hdc, RECT{0, 0, RectWidth(r), RectHeight(r)}, brush);
    if (brush && !seeThrough)
        SetTabBackgroundSource(nullptr);
    wxColour wanted = seeThrough ? wxTransparentColour : wxNullColour;
    // UseBackgroundColour serves as the memory of the last choice: a tab already see-through is
    // not set again, and one that lost its brush goes back to wxNullColour once.
    if (widget->UseBackgroundColour() != seeThrough)
        widget->SetBackgroundColour(wanted);
}

void colourChild(HWND parent, HWND child, wxDC& dc)
{
    wxWindow* widget = WxWidgetOf(child);
    if (!widget || !IsWindowVisible(child))
        return;
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    HDC__ hdc{&dc, {-r.left, -r.top}};
    if (isClass(child, "SysTabControl32")) {
        SetBrushOrgEx(&hdc, -r.left, -r.top, nullptr);
        colourTab(child, widget, &hdc, r);
        return;
    }
    ControlColors c;
    if (!AskControlColors(child, &hdc, c))
        return;
    BrushInfo info;
    // A null brush counts as none, so a widget with its own background returns to the toolkit's
    // colour.
    bool brush = c.brush && GetBrushInfo(c.brush, info) && info.kind != BrushInfo::Null;
    if (drawsOverParent(child)) {
        if (brush)
            FillRect(&hdc, RECT{0, 0, RectWidth(r), RectHeight(r)}, c.brush);
    } else {
        setBackground(widget, brush ? BrushColourAt(c.brush, &hdc, POINT{0, 0}) : CLR_INVALID);
    }
    // The text colour counts only together with a brush; without one the toolkit's colour returns.
    // Push buttons keep theirs.
    if (!isPushButton(child))
        setForeground(widget, c.brush && c.textSet ? c.text : CLR_INVALID);
}

} // namespace

void PaintChildControlColors(HWND parent, wxDC& dc)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        colourChild(parent, child, dc);
}
