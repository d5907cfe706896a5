// Real input for the window tests: the pointer and keys through the X
// server, and bounded waits for what they cause.
#pragma once

#include "platform/ui/ToolBar.h"
#include "vrx/gui/ScreenShots.h"

#include <wx/choice.h>
#include <wx/uiaction.h>

#include <functional>

// Moves the pointer to a point of the window (its centre by default) and
// clicks there.
inline void clickOn(HWND hwnd, int x = -1, int y = -1)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    if (!widget)
        return;
    // Other windows of the test may lie over this one.
    wxGetTopLevelParent(widget)->Raise();
    pump(30);
    // Raising may have closed a window that goes with the focus.
    widget = WxWidgetOf(hwnd);
    if (!widget)
        return;
    wxSize size = widget->GetClientSize();
    wxPoint at = widget->ClientToScreen(wxPoint(x < 0 ? size.x / 2 : x, y < 0 ? size.y / 2 : y));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    pump(60);
    sim.MouseClick();
    pump(60);
}

// Clicks the middle of a tool bar's button; false when the bar has none
// for the command.
inline bool clickToolButton(CToolBar& bar, UINT command)
{
    RECT r;
    bar.GetItemRect(bar.CommandToIndex(command), &r);
    if (RectWidth(r) <= 0)
        return false;
    clickOn(bar.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}

// Waits until the keyboard focus lies in the window or one of its children:
// keys go to the focused window, and a window just shown gets the focus
// only a moment after it is on screen.
inline bool waitForFocusIn(HWND hwnd)
{
    return waitFor([hwnd] {
        wxWindow* widget = WxWidgetOf(hwnd);
        for (wxWindow* focus = wxWindow::FindFocus(); widget && focus; focus = focus->GetParent())
            if (focus == widget)
                return true;
        return false;
    });
}

inline void pressKey(int key, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
    pump(40);
}

// What the user's choice of an entry in a drop-down list does: the
// toolkit's selection and its notification.
inline void chooseEntry(HWND combo, int index)
{
    auto* choice = static_cast<wxChoice*>(WxWidgetOf(combo));
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    choice->ProcessWindowEvent(event);
}
