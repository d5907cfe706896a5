/*
 * Shows a list of texts as a wxWidgets menu and returns the choice as a number, and answers
 * questions about the pointer's position.
 */
#include "platform/ui/PopupMenu.h"

#include "platform/ui/PopupMenuLook.h"
#include "platform/ui/WxDc.h"
#include "platform/ui/WxText.h"

#include <wx/gdicmn.h>
#include <wx/menu.h>
#include <wx/window.h>

UINT TrackPopupMenuItems(HWND owner, const std::vector<std::string>& items, POINT screen)
{
    wxWindow* widget = WxWidgetOf(owner);
    if (!widget || items.empty())
        return 0;
    wxMenu menu;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Ids come from the position, separators included: "Open", "", "Close" get 1 and 3.
        // Starting at 1 keeps 0 free for no choice.
        if (items[i].empty())
            menu.AppendSeparator();
        else
            menu.Append(static_cast<int>(i + 1), WxText(items[i]));
    }
    ApplyPopupMenuLook(menu);
    int chosen = widget->GetPopupMenuSelectionFromUser(menu, widget->ScreenToClient(wxPoint(screen.x, screen.y)));
    // A dismissed menu yields wxID_NONE, which is negative, so the range check turns it into 0.
    return chosen >= 1 && chosen <= static_cast<int>(items.size()) ? static_cast<UINT>(chosen) : 0;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    wxPoint at = wxGetMousePosition();
    point->x = at.x;
    point->y = at.y;
    return TRUE;
}

BOOL IsCursorOverWindow(HWND hwnd)
{
    wxWindow* widget = WxWidgetOf(hwnd);
    return widget && widget->GetScreenRect().Contains(wxGetMousePosition());
}
