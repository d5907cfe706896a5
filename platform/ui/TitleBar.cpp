/*
 * Keeps the set of windows whose Close item is greyed, under a mutex, and mirrors each change on
 * the close button of a wxTopLevelWindow. A window that is not in the set counts as enabled, so
 * new windows need no entry.
 */
#include "platform/ui/TitleBar.h"

#include "platform/ui/Window.h"
#include "platform/ui/WxDc.h"

#include <wx/toplevel.h>

#include <mutex>
#include <set>

namespace {

// Window handles are never given out twice, so a closed window's entry
// stands for no other.
struct GreyedClose {
    std::mutex mutex;
    std::set<HWND> windows;
};

GreyedClose& greyedClose()
{
    static GreyedClose greyed;
    return greyed;
}

} // namespace

BOOL EnableSystemMenuClose(HWND hwnd, BOOL enable)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Must come before the lock below: IsSystemMenuCloseEnabled takes the same std::mutex, which a
    // thread cannot lock twice.
    BOOL wasEnabled = IsSystemMenuCloseEnabled(hwnd);
    {
        GreyedClose& greyed = greyedClose();
        std::lock_guard<std::mutex> lock(greyed.mutex);
        if (enable)
            greyed.windows.erase(hwnd);
        else
            greyed.windows.insert(hwnd);
    }
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(WxWidgetOf(hwnd)))
        window->EnableCloseButton(enable != FALSE);
    return wasEnabled;
}

BOOL IsSystemMenuCloseEnabled(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    GreyedClose& greyed = greyedClose();
    std::lock_guard<std::mutex> lock(greyed.mutex);
    return greyed.windows.count(hwnd) ? FALSE : TRUE;
}
