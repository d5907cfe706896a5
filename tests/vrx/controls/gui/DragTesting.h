// Real drags for the window tests: a window of the program that starts a
// file drag, and the pointer's way driven by xdotool through the X server
// while the drag's loop runs.
#pragma once

#include "vrx/controls/VRXFileDragSource.h"

#include "vrx/gui/GuiActions.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
            effect = m_drag.DragFiles(paths, this, DROPEFFECT_COPY | DROPEFFECT_MOVE);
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
