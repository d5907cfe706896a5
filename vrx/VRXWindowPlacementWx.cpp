// The window side of CVRXWindowPlacement: reading and setting the placement
// of a top-level window, and the screens.
#include "vrx/VRXWindowPlacement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

void CVRXWindowPlacement::Read(wxTopLevelWindow* window)
{
    if (!window)
        return;
    wxRect r = window->GetRect();
    length = 44;
    flags = 0;
    // Iconized is tested first, so a window that reports both states is stored as minimised.
    showCmd = window->IsIconized() ? SW_SHOWMINIMIZED : (window->IsMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    ptMinPosition = {-1, -1};
    ptMaxPosition = {-1, -1};
    // wxRect's right and bottom are the last pixels inside, RECT's lie one past them: x 100 with
    // width 800 gives GetRight() 899 and a stored right of 900.
    rcNormalPosition = {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
}

bool CVRXWindowPlacement::Apply(wxTopLevelWindow* window) const
{
    if (!window || showCmd == kNotRead || !IsOnScreen(GetScreenRects()))
        return false;
    const RECT& r = rcNormalPosition;
    // Back to the normal state first, so that SetSize acts on the normal rectangle; the stored
    // show state is put on top of it afterwards.
    if (window->IsIconized() || window->IsMaximized())
        window->Restore();
    window->SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (showCmd == SW_SHOWMAXIMIZED)
        window->Maximize(true);
    else if (showCmd == SW_SHOWMINIMIZED)
        window->Iconize(true);
    return true;
}

std::vector<RECT> GetScreenRects()
{
    std::vector<RECT> screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
        wxRect g = wxDisplay(i).GetGeometry();
        RECT r{g.GetLeft(), g.GetTop(), g.GetRight() + 1, g.GetBottom() + 1};
        // The primary display goes to the front, the others follow in index order.
        if (wxDisplay(i).IsPrimary())
            screens.insert(screens.begin(), r);
        else
            screens.push_back(r);
    }
    return screens;
}
