// Real input for the window tests: the pointer and keys through the X
// server, and bounded waits for what they cause.
#pragma once

#include "vrx/gui/ScreenShots.h"

#include <wx/choice.h>
#include <wx/uiaction.h>

#include <functional>

// Lets the toolkit run until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int ms = 4000)
{
    wxStopWatch watch;
    while (!done()) {
        if (watch.Time() > ms)
            return false;
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return true;
}

// Moves the pointer to a point of the window (its centre by default) and
// clicks there.
inline void clickOn(HWND hwnd, int x = -1, int y = -1)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    if (!widget)
        return;
    // Windows of tests running at the same time may lie over this one.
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
