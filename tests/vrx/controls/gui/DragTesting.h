// Real drags for the window tests: a window of the program that starts a
// file drag, the pointer's way driven by xdotool through the X server
// while the drag's loop runs, and rows dragged out of a list view.
#pragma once

#include "platform/ui/ImageList.h"
#include "platform/ui/Input.h"
#include "platform/ui/ListViewMessages.h"
#include "vrx/controls/VRXFileDragSource.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Starts a drag of its paths when the pointer moves with the button held.
class DragSourceWindow : public CWnd {
public:
    // A window of its own, or a child of the parent (a modal dialog takes
    // the input of the program's other windows).
    explicit DragSourceWindow(CWnd* parent = nullptr, RECT place = RECT{0, 0, 200, 150})
    {
        CreateEx(0, "DragSourceWindow", "source", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, place, parent, 0);
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_LBUTTONDOWN)
            m_pressed = true;
        if (message == WM_LBUTTONUP)
            m_pressed = false;
        if (message == WM_MOUSEMOVE && m_pressed) {
            m_pressed = false;
            effect = m_drag.DragFiles(paths, this, nullptr, DROPEFFECT_COPY | DROPEFFECT_MOVE);
            ended = true;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    DROPEFFECT effect = 0xFF;
    bool ended = false;
    std::vector<std::string> paths;

private:
    CVRXFileDragSource m_drag;
    bool m_pressed = false;
};

inline POINT screenCentre(HWND hwnd)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    wxPoint at = widget->ClientToScreen(wxPoint(widget->GetClientSize().x / 2, widget->GetClientSize().y / 2));
    return POINT{at.x, at.y};
}

// The pointer's way from one screen point to another with the button held,
// with what happens at the end (held keys, the release or Esc); runs in the
// background while the test lets the toolkit run.
inline void dragWithXdotool(POINT from, POINT to, const std::string& atEnd)
{
    std::string steps = "mousemove " + std::to_string(from.x) + " " + std::to_string(from.y) + " sleep 0.2 mousedown 1";
    // A few short moves first: lists and trees begin a drag only after
    // some moves over the row pressed.
    for (int i = 1; i <= 4; ++i)
        steps += " sleep 0.05 mousemove " + std::to_string(from.x + 3 * i) + " " + std::to_string(from.y + 1);
    for (int i = 1; i <= 8; ++i) {
        long x = from.x + (to.x - from.x) * i / 8, y = from.y + (to.y - from.y) * i / 8;
        steps += " sleep 0.08 mousemove " + std::to_string(x) + " " + std::to_string(y);
    }
    steps += " sleep 0.3 mousemove " + std::to_string(to.x + 3) + " " + std::to_string(to.y + 3) + " sleep 0.3 " + atEnd;
    ASSERT_EQ(0, std::system(("xdotool " + steps + " &").c_str()));
}

// A row's point on the screen, a little into its first text.
inline POINT rowPoint(CWnd& list, int row)
{
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    list.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    wxPoint at = WxWidgetOf(list.m_hWnd)->ClientToScreen(wxPoint(std::min<LONG>(r.left + 40, r.right - 4), (r.top + r.bottom) / 2));
    return POINT{at.x, at.y};
}

inline void clickRow(CWnd& list, int row, bool ctrl = false, bool twice = false)
{
    POINT at = rowPoint(list, row);
    wxUIActionSimulator sim;
    sim.MouseMove(at.x, at.y);
    pump(60);
    if (ctrl)
        sim.KeyDown(WXK_CONTROL);
    twice ? sim.MouseDblClick() : sim.MouseClick();
    if (ctrl)
        sim.KeyUp(WXK_CONTROL);
    pump(120);
}

// How a drag of rows out of a list ends: the button let go, Esc and then
// the button, or the capture taken by another window before the button.
enum class RowDragEnd { Release, Escape, CaptureTaken };

// Presses the pointer on the (selected) row, moves it to the screen point
// and ends the drag so. True when the drag was on (dragging()) with its
// image shown at the end of the way and over when the button came up.
inline bool dragRowOut(CWnd& list, int row, POINT to, RowDragEnd end, const std::function<bool()>& dragging)
{
    wxUIActionSimulator sim;
    wxPoint from(rowPoint(list, row).x, rowPoint(list, row).y);
    sim.MouseMove(from);
    pump(600); // the press that follows is no double click
    sim.MouseDown();
    // A few short moves start the list's drag inside the row, then the way.
    for (int step = 1; step <= 4; ++step) {
        sim.MouseMove(from + wxPoint(step, 1));
        pump(30);
    }
    from += wxPoint(4, 1);
    for (int step = 1; step <= 10; ++step) {
        sim.MouseMove(from + (wxPoint(to.x, to.y) - from) * step / 10);
        pump(30);
    }
    const bool shown = waitFor([&] { return dragging() && ImageList_IsDragShown(nullptr); }, 3000);
    HWND top = WindowOfWidget(wxGetTopLevelParent(WxWidgetOf(list.m_hWnd)));
    if (end == RowDragEnd::Escape)
        sim.Char(WXK_ESCAPE);
    if (end == RowDragEnd::CaptureTaken)
        ::SetCapture(top);
    const bool overBeforeRelease = end == RowDragEnd::Release || waitFor([&] { return !dragging(); }, 3000);
    sim.MouseUp();
    const bool over = waitFor([&] { return !dragging() && !ImageList_IsDragShown(nullptr); }, 3000);
    if (end == RowDragEnd::CaptureTaken && ::GetCapture() == top)
        ::ReleaseCapture();
    pump(100);
    return shown && overBeforeRelease && over;
}
